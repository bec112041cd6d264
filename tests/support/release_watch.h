// Lets a test see objects being released: a test program that links release_watch.cpp replaces
// the global operator new and delete, and delete tells the watcher (if any) of every pointer it
// frees, before freeing it. The watcher must not allocate.
#pragma once

using ReleaseWatcher = void (*)(const void* object);
void watchReleases(ReleaseWatcher watcher);  // nullptr: none
