#pragma once

namespace nvclass::test {

// Registers the element "driftingmicrophone": a microphone whose device
// keeps its own clock, running `speed` times as fast as the system's (1.0
// by default), that hears a steady tone of `hertz` (440 by default) at
// about a third of full scale, 16-bit mono at 48 kHz. Like a sound card's,
// its samples come at the device's pace whatever the pipeline's clock says,
// and it is read through the same base class as the sound server's source.
// With `glide` above 0 it hears speech around that tone instead, from
// `seed`: syllables of uneven length, each gliding in pitch by up to that
// share either way, with pauses between.
// True once registered; calling it again does nothing more.
bool RegisterDriftingMicrophone();

} // namespace nvclass::test
