#pragma once
// The file layer the program's own connections open their databases through:
// the system's default one, except that the frames of a commit reach the log
// together (in one write up to 128 kB) instead of two writes for each frame,
// its header and its page.

// The registered name to pass to sqlite3_open_v2; registers it the first time.
const char* JoinedWalVfsName();
