#pragma once
// Where the program's files live, and the mapping of the fixed Windows paths
// ("c:\verluntemp.tmp", "d:\AutoSave\") to folders of this machine:
// VERLUNRZ_HOME set: profile and win.ini in it, drive X is $VERLUNRZ_HOME/drives/x/;
// unset: profile and win.ini in $XDG_CONFIG_HOME/VerlunRZ/ (~/.config/VerlunRZ/),
// drives under $XDG_DATA_HOME/VerlunRZ/drives/ (~/.local/share/VerlunRZ/drives/).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vz {

std::filesystem::path ConfigDir();
std::filesystem::path ProfilePath();   // VerlunRZ.ini
std::filesystem::path WinIniPath();    // win.ini
std::filesystem::path DriveRoot();     // folder holding one folder per drive letter

// "C:\datavrn.vrn" -> <DriveRoot>/c/datavrn.vrn (letter case ignored, "\" -> "/");
// "." and ".." are resolved as Windows resolves them on its drive: ".."
// never climbs above the drive's root ("C:\..\x" is "C:\x"). A path without
// a drive letter is a native path and is returned as it is (with "\" kept).
// The mapped folder of the drive is not created here.
std::filesystem::path MapPath(std::string_view windowsPath);
// A path composed from a setting or a stored file: mapped, when it lies
// inside a drive folder (a drive path always does; a native one, absolute
// or taken from the working directory, must lie under a drive's folder);
// nothing when it lies outside.
std::optional<std::filesystem::path> MapPathInsideDrives(std::string_view path);
// The refusal of such a path: names the setting, the path and the drive folders.
std::string OutsideDrivesText(std::string_view setting, std::string_view value);
// A name typed into a file dialog: with a drive letter or backslashes it is
// a Windows name and maps as the fixed paths do; "\name" lies on the drive
// of the dialog's folder (C when that is no drive folder), other
// backslashes separate folders below `folder`, within its drive when it
// lies on one.
bool NeedsDriveMapping(std::string_view typed);
std::filesystem::path MapTypedFileName(std::string_view typed, const std::filesystem::path& folder);
// MapPath, then creates the missing parent folders privately (mode 0700).
std::filesystem::path MapPathForWriting(std::string_view windowsPath);
// Creates a folder and its missing parents with mode 0700; true when it exists afterwards.
bool MakePrivateDirs(const std::filesystem::path& dir);

// The folder of the running program (/proc/self/exe's folder).
std::filesystem::path ProgramDir();
std::filesystem::path ProgramPath();

}  // namespace vz
