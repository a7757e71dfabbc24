#pragma once
// The running program's hold on its home: one program per home, the
// leftovers of earlier runs, and the drive folders others could write to.
#include <string>

namespace vz {

// Takes the program's lock on its home for the life of the process: the
// file "VerlunRZ.lock" in the home folder (and in the folder holding the
// drives, when that lies elsewhere), held with flock and naming the
// holding process. False with a Russian text naming the home and the
// running program's process when another process holds it. A lock file
// left by a process that has ended blocks nothing (the system releases a
// dead process's lock); taking the lock again in the same process succeeds.
bool LockHome(std::string& refusal);

// Removes the temporaries that the program's writers left (IsLeftoverName)
// in the drive folders, at any depth, and beside the profile: regular files
// of this user last changed before this run began. With the home locked no
// running program can be writing them. Returns how many went.
size_t RemoveLeftovers();

// The root of the drives and the drives' folders that exist and that users
// other than this one may write to (or that belong to another user), as one
// Russian text naming each with its mode; empty when there are none.
std::string DriveFoldersOpenToOthers();

}  // namespace vz
