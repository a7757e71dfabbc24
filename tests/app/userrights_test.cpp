/*
 * Checks how a user's group names become the administrator flag. The parameterised test joins each
 * case's names with JoinGroupList and hands the text to AdministratorFlagFromGroupList, so the two
 * are tested as a pair; the plain tests then fix the joined text and pass in lists written by
 * hand. The first name that matches exactly decides, and a list without a match gives 0.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/userrights.h"

namespace {

// The name becomes part of the test's name, so it must be unique and hold only letters and digits.
// The order of the groups matters.
struct RightsCase {
  const char* name;
  std::vector<std::string> groups;
  int expected;  // 1 administrator, 0 operator
};

class RightsRule : public ::testing::TestWithParam<RightsCase> {};

TEST_P(RightsRule, FirstKnownGroupInTheListDecides) {
  const RightsCase& c = GetParam();
  // For OperatorFirst the joined text holds users, kOp, wheel and kAdm in turn: users is passed
  // over, kOp gives 0, and kAdm behind it no longer counts.
  EXPECT_EQ(vz::AdministratorFlagFromGroupList(vz::JoinGroupList(c.groups)), c.expected);
}

const std::string kOp = "Операторы ДК-904";
const std::string kAdm = "Администраторы ДК-904";
const std::string kLinuxOp = "dk904-operators";
const std::string kLinuxAdm = "dk904-admins";

// A result of 0 does not tell a matched operator from no match at all. Rows that test a misspelt
// operator name therefore put an administrator name behind it: 1 proves that the variant was
// passed over.
INSTANTIATE_TEST_SUITE_P(
    Groups, RightsRule,
    ::testing::Values(
        RightsCase{"EmptyList", {}, 0},
        RightsCase{"NeitherGroup", {"users", "audio", "video"}, 0},
        RightsCase{"OperatorOnly", {"users", kOp}, 0},
        RightsCase{"AdministratorOnly", {"users", kAdm}, 1},
        RightsCase{"OperatorFirst", {"users", kOp, "wheel", kAdm}, 0},
        RightsCase{"AdministratorFirst", {kAdm, kOp}, 1},
        RightsCase{"AdministratorFirstAfterOthers", {"users", "plugdev", kAdm, kOp}, 1},
        // Exact comparison: letter case and trailing blanks do not match.
        RightsCase{"AdministratorInCapitals", {"АДМИНИСТРАТОРЫ ДК-904"}, 0},
        RightsCase{"AdministratorLowerCase", {"администраторы дк-904"}, 0},
        RightsCase{"AdministratorTrailingBlank", {kAdm + " "}, 0},
        RightsCase{"AdministratorTrailingBlanks", {kAdm + "   "}, 0},
        RightsCase{"OperatorCaseVariantThenAdministrator", {"операторы ДК-904", kAdm}, 1},
        RightsCase{"OperatorTrailingBlankThenAdministrator", {kOp + " ", kAdm}, 1},
        RightsCase{"AdministratorLeadingBlank", {" " + kAdm}, 0},
        RightsCase{"LatinLookalikeLetters", {"Aдминистраторы ДК-904"}, 0},
        // The names the system's tools can create stand for the two groups.
        RightsCase{"LinuxAdministratorOnly", {"users", kLinuxAdm}, 1},
        RightsCase{"LinuxOperatorOnly", {"users", kLinuxOp}, 0},
        RightsCase{"LinuxOperatorFirst", {kLinuxOp, "wheel", kLinuxAdm}, 0},
        RightsCase{"LinuxAdministratorFirst", {kLinuxAdm, kLinuxOp}, 1},
        // Both kinds of name in one list, in either order: the first decides.
        RightsCase{"AdministratorThenLinuxOperator", {kAdm, kLinuxOp}, 1},
        RightsCase{"LinuxOperatorThenAdministrator", {kLinuxOp, kAdm}, 0},
        RightsCase{"OperatorThenLinuxAdministrator", {"users", kOp, kLinuxAdm}, 0},
        RightsCase{"LinuxAdministratorThenOperator", {"users", kLinuxAdm, kOp}, 1},
        // The same exact comparison for them.
        RightsCase{"LinuxAdministratorInCapitals", {"DK904-ADMINS"}, 0},
        RightsCase{"LinuxAdministratorCapitalised", {"Dk904-admins"}, 0},
        RightsCase{"LinuxAdministratorTrailingBlank", {kLinuxAdm + " "}, 0},
        RightsCase{"LinuxAdministratorLeadingBlank", {" " + kLinuxAdm}, 0},
        RightsCase{"LinuxOperatorCaseVariantThenLinuxAdministrator", {"DK904-operators", kLinuxAdm}, 1},
        RightsCase{"LinuxOperatorTrailingBlankThenAdministrator", {kLinuxOp + " ", kAdm}, 1},
        RightsCase{"NearLinuxNames", {"dk904-admin", "dk904_admins", "dk-904-admins", "dk904-administrators"}, 0}),
    [](const ::testing::TestParamInfo<RightsCase>& info) { return std::string(info.param.name); });

TEST(RightsRuleList, GroupListEndsEveryNameWithSemicolon) {
  // No names give an empty text, not a lone semicolon.
  EXPECT_EQ(vz::JoinGroupList({}), "");
  EXPECT_EQ(vz::JoinGroupList({"a", kAdm}), "a;" + kAdm + ";");
}

TEST(RightsRuleList, EmptyPiecesAreSkipped) {
  // The two empty pieces before the name must not end the search.
  EXPECT_EQ(vz::AdministratorFlagFromGroupList(";;" + kAdm + ";;"), 1);
  EXPECT_EQ(vz::AdministratorFlagFromGroupList(";;;"), 0);
  // A list without the final ";" still reads its last name.
  EXPECT_EQ(vz::AdministratorFlagFromGroupList("users;" + kAdm), 1);
}

}  // namespace
