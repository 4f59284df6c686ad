#pragma once

namespace nvclass::test {

// GLib drops the first block of its table of quarks, on purpose, when the
// table outgrows it (GStreamer and PulseAudio make thousands), so that readers
// need no lock. The block is allocated while GLib loads, in code without
// frame pointers: LeakSanitizer's quick stack of it ends at g_malloc, where
// no pattern tells it from a leak of ours. Called at start-up, before the
// table grows, this marks that one block as kept; nothing else is touched.
// Does nothing outside AddressSanitizer builds or without GLib.
void KeepGLibQuarkTable();

} // namespace nvclass::test
