#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

namespace platform::crash_uploads {

// The home folders of this user as they appear in paths: $HOME (QDir::homePath) and, when it
// is reached through a link, the folder it leads to (the one /proc/self/maps names). Encoded
// as file names are; none when the home folder is the root folder.
QByteArrayList homeFoldersOfThisUser();

// `text` with every path that lies in one of `homeFolders` written from "~": "/home/al/x" becomes
// "~/x" and "/home/al" alone "~". Only a whole path counts: "/home/alice", "/home/al.old" and
// "/srv/home/al" stay as they are. The user's name in a path is the user's, not the program's.
QByteArray withHomeAsTilde(QByteArray text, const QByteArrayList &homeFolders);

// A report of `storedBytes` whose first bytes are `start`, cut so that it is at most `maxBytes`
// long: whole lines of `start` (a single overlong line is cut at a character), then one line
// "cut: first <n> of <storedBytes> bytes". `start` unchanged when the report is not longer than
// `maxBytes`.
QByteArray cutToBound(QByteArray start, qint64 storedBytes, qint64 maxBytes);

} // namespace platform::crash_uploads
