// Script paths to OS paths. Scripts write Windows-style paths: "\" separates, and a drive letter with a
// colon may lead. The drive map is small: C: is the root of the file system, and it is the current
// drive, so "C:name" (drive-relative) is relative to the current directory.
#pragma once
#include <string>
#include <string_view>

namespace vespra::platform {

// The OS form of a script's path: every "\" becomes "/" and a leading drive letter resolves through the
// drive map. "" (which names nothing to any OS call) for a drive that is not mapped and for a path that
// holds a NUL byte, which the OS would silently cut short to a different path.
std::string nativePath(std::string_view scriptPath);

// The directory a mapped drive letter (either case) stands for, or "" when there is no such drive.
std::string_view driveRoot(char letter);

// The letters of the mapped drives, upper case, in letter order.
std::string driveLetters();

}  // namespace vespra::platform
