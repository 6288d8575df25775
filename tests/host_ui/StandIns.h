// The machine that the dialog procedures meet besides the window operations:
// the host platform's own file operations in a small prefix of the tests'
// (drives C: and D:, empty), with one stand-in set at run time in the
// platform's system-call table (HostSystemCalls.h): mkdir, which records
// every folder the operations make.
#pragma once

#include <string>
#include <vector>

namespace StandIn
{

// A fresh prefix: the drives C: and D: exist and are empty; the recording
// mkdir in place of the host's.
void Reset();
// A folder that exists (its parents are made too), ASCII.
void AddFolder(const std::string &path);
// The folders made by CreateDirectoryA since the last Reset, in order, each
// as the installer names a folder: its Windows path in ANSI with a final
// backslash.
const std::vector<std::string> &CreatedFolders();

} // namespace StandIn
