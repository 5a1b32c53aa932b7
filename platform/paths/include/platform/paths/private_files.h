#pragma once

#include <QString>

#include <string>
#include <vector>

namespace platform {

// Lorvo's own folders hold the user's dictations, sessions and crash reports, so they are for the
// user alone: folders 0700, files 0600. These helpers make new ones so and narrow old ones. They
// never widen a right (a folder the user made read-only stays so) and never change what belongs
// to another user. Safe on any thread. A failing system call is a std::system_error (its code the
// system's error, its text naming the path); any other refusal a std::runtime_error.

// Makes `folder` and every missing folder above it with mode 0700 (the XDG rules ask this of a
// missing base folder). An existing `folder` of the user is narrowed to the user (group and other
// rights removed); a link at `folder` is the user's choice of place and its target is narrowed.
// Throws when `folder` is not absolute, cannot be made, or is not a folder.
void makePrivateFolder(const QString &folder);

// Makes `path` an empty file of mode 0600 when it is missing; an existing file of the user is
// narrowed to mode & 0600 and keeps its contents. Throws when it cannot be made or is not a
// regular file.
void makePrivateFile(const QString &path);

// Narrows `folder` and everything below it as an earlier version may have left it: folders to
// mode & 0700, regular files to mode & 0600. Links below `folder` are neither followed nor
// changed; entries of another user, and other kinds of entry, are left as they are. A missing
// `folder` is no error. Returns one line for each entry that was left wider than it should be.
std::vector<std::string> narrowPrivateTree(const QString &folder);

// The folders of Lorvo's own files: "Lorvo" below the XDG data, configuration, state and cache
// folders (the runtime folder has rules of its own).
std::vector<QString> applicationFolders();

// narrowPrivateTree for each of applicationFolders(); the lines of all of them.
std::vector<std::string> narrowApplicationFolders();

} // namespace platform
