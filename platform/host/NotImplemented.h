// Where a host operation does less than Windows, it says so where it happens,
// as Wine's FIXME does: one line on standard error naming the operation,
//   fixme: IShellLinkA::SetHotkey is not implemented
// at most once per operation in a process, so that a program that calls it in
// a loop cannot flood the terminal.
#pragma once

// Says, the first time for `operation` (a text that lives as long as the
// process, such as a literal), that it is not implemented.
void ReportNotImplemented(const char *operation);
