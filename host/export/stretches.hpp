// The stretch encoder: the .mp4 and .webm are encoded in independent stretches of about 256
// frames (roughly x264's own key frame interval), handed out from one queue to a few threads, so
// that a thread that finishes an easy stretch takes the next one while another still works on a
// hard one. Each stretch has its own encoder; each thread has one run of the show on the virtual
// clock, which goes on from one of its stretches to the next, and the stretches are joined in order
// into one stream under one set of stream headers, which every stretch is checked to share; each is
// written out as soon as it and those before it are done. How many encoders work at once, and
// with how many threads, follows from --threads and what the encoders may hold in memory.
#pragma once

#include <optional>
#include <string>

#include "assets/data_files.hpp"
#include "host/export/video.hpp"

namespace exporter {

// How many encoders work at once, how many threads each of them encodes on, and on how many more
// each looks ahead (0: as the encoder chooses).
struct StretchThreads {
  int encoders = 1;
  int threadsEach = 1;
  int lookaheadThreads = 0;
  // The threads each take a slice of every picture (VideoFormat::slicedThreads).
  bool sliced = false;
  // Each encoder's pictures are made on a thread of their own, a few ahead of it: for an encoder
  // on slices, whose threads all wait while the thread that hands it the pictures makes them.
  bool picturesAhead = false;
};

// The threads the encoders' own settings are chosen for when --threads is not given, on every
// machine: the default .mp4 then has two encoders of four threads that look ahead on three more,
// the .webm two of seven, 2880x2160 one of eight slices.
inline constexpr int kSettingsThreads = 14;

// Each encoder's threads follow plan.settingsThreads (and the picture size and the memory), so
// that the file does not depend on the processors; how many encoders work at once follows
// plan.threads too, which changes only the time.
StretchThreads stretchThreads(const VideoPlan& plan);

// Renders the plan's frames into `path` in stretches. `files` is read by every encoder's show at
// once. Returns the name written; when an interrupt was requested, host::Interrupted, which says
// what the output leaves. A thread that cannot be started only means fewer encoders; with none at
// all, host::UserError says so.
std::string encodeInStretches(const std::string& path, const VideoPlan& plan,
                              const assets::DataFiles& files, const Progress& progress);

}  // namespace exporter
