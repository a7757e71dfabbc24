#pragma once
// Where the program's files live, and the mapping of the fixed Windows paths
// ("c:\verluntemp.tmp", "d:\AutoSave\") to folders of this machine:
// VERLUNRZ_HOME set: profile and win.ini in it, drive X is $VERLUNRZ_HOME/drives/x/;
// unset: profile and win.ini in $XDG_CONFIG_HOME/VerlunRZ/ (~/.config/VerlunRZ/),
// drives under $XDG_DATA_HOME/VerlunRZ/drives/ (~/.local/share/VerlunRZ/drives/).
#include <filesystem>
#include <string>
#include <string_view>

namespace vz {

std::filesystem::path ConfigDir();
std::filesystem::path ProfilePath();   // VerlunRZ.ini
std::filesystem::path WinIniPath();    // win.ini
std::filesystem::path DriveRoot();     // folder holding one folder per drive letter

// "C:\datavrn.vrn" -> <DriveRoot>/c/datavrn.vrn (letter case ignored, "\" -> "/");
// a path without a drive letter is a native path and is returned as it is
// (with "\" kept). The mapped folder of the drive is not created here.
std::filesystem::path MapPath(std::string_view windowsPath);
// MapPath, then creates the missing parent folders privately (mode 0700).
std::filesystem::path MapPathForWriting(std::string_view windowsPath);
// Creates a folder and its missing parents with mode 0700; true when it exists afterwards.
bool MakePrivateDirs(const std::filesystem::path& dir);

// The folder of the running program (/proc/self/exe's folder).
std::filesystem::path ProgramDir();
std::filesystem::path ProgramPath();

}  // namespace vz
