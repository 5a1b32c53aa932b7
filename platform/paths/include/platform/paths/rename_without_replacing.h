#pragma once

#include <QString>

namespace platform {

// Renames the file `from` to `to` unless something is at `to` already, which is never replaced:
// false then, and `from` stays. Where the file system has no such rename, a hard link and the
// removal of `from` do the same; should that removal fail, the link goes again, so the file is
// only ever under one of the two names. Any other failure is a std::system_error naming both
// paths, and `from` stays as it was. Safe on any thread.
bool renameWithoutReplacing(const QString &from, const QString &to);

} // namespace platform
