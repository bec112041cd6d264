// The score format: what a small score compiles to, and what damaged files are told.
#include <gtest/gtest.h>

#include <string>

#include "dsp.h"
#include "score.h"

using namespace synth;

namespace {

// Compiles small scores held in strings and checks the notes, section times, automation curves and
// error messages that come out. The three texts below form one valid score; text() bundles them
// under short file names, and a test passes its own text for the part it examines. Events name
// instruments by their position in the instruments text, so here syn is 0 and hit is 1, and an
// instrument appended by a test is 2. The last test goes through loadScore instead, to see a
// missing folder reported.
const char* kInstruments =
    "# two instruments\n"
    "instrument syn synth\n"
    "  osc1 square\n"
    "  cutoff 1200\n"
    "instrument hit kick\n";

// At 2 steps per beat tune lasts 2 beats: A4 is held through "-" for one beat, "." is a rest, and
// the chord falls on beat 1.5 for half a beat. The "|" takes up no step. Expected velocities are
// 0.75 for a plain note and 1.0 with "!"; for drums, 1.0 for "X" and 0.45 for "o".
const char* kPatterns =
    "pattern tune 2\n"
    "  syn  A4 - | . C5+E5!\n"
    "pattern beat 1\n"
    "  hit  X o\n";

// Beats inside a section count from its start: the second ramp's beat 1 is beat 4 of the score,
// and "until 1.75" stops the tune at 4.75. With tempo 60 and start_ms 0, beat b falls at exactly b
// seconds, which the expected values below rely on.
const char* kArrangement =
    "tempo 60\n"
    "start_ms 0\n"
    "length_ms 10000\n"
    "section one 0\n"
    "  play tune\n"
    "  play beat from 1 once\n"
    "  ramp syn cutoff 0 100 2 400\n"
    "section two 3\n"
    "  play tune transpose 12 until 1.75\n"
    "  ramp syn cutoff 1 1000\n"
    "end 5\n";

// Control bytes and a NUL inside a line.
const char kGarbage[] = "instrument a synth\n\x01\xff\x00zz 1\n";

ScoreText text(const std::string& instruments = kInstruments, const std::string& patterns = kPatterns,
               const std::string& arrangement = kArrangement) {
  // The file names are only labels here; they come back as the prefix of error messages, such as
  // "inst.txt:2:".
  return ScoreText{"inst.txt", instruments, "pat.txt", patterns, "arr.txt", arrangement};
}

}  // namespace

TEST(Score, CompilesPatternsIntoTimedNotes) {
  Score s;
  std::string error;
  ASSERT_TRUE(compileScore(text(), &s, &error)) << error;
  ASSERT_EQ(s.instruments.size(), 2u);
  EXPECT_EQ(s.instruments[0].osc1, Wave::Square);
  EXPECT_EQ(s.instruments[0].cutoff, 1200.0);
  ASSERT_EQ(s.sections.size(), 2u);
  // Section two opens on beat 3, and 3 beats at 1000 ms each give 3000 ms.
  EXPECT_EQ(s.sections[1].ms, 3000.0);

  // Rows follow the order of the events: by start, and on beat 2, where both instruments sound,
  // the synth before the drum. The second round of tune starts on beat 2; its chord would fall on
  // 3.5, past the section's end at 3, so it has no row.
  struct Expected {
    int instrument;
    double beat, beats, note, velocity;
  } expected[] = {
      // section one (3 beats): the 2-beat tune loops and is cut at the section's end
      {0, 0.0, 1.0, 69, 0.75}, {1, 1.0, 0.0, 60, 1.0},  {0, 1.5, 0.5, 72, 1.0},  {0, 1.5, 0.5, 76, 1.0},
      {0, 2.0, 1.0, 69, 0.75}, {1, 2.0, 0.0, 60, 0.45},
      // section two: an octave up, until 1.75 beats in, so the chord is shortened
      {0, 3.0, 1.0, 81, 0.75}, {0, 4.5, 0.25, 84, 1.0}, {0, 4.5, 0.25, 88, 1.0},
  };
  // Must stop the test on a mismatch, because the loop uses one index for both lists.
  ASSERT_EQ(s.events.size(), std::size(expected));
  for (std::size_t i = 0; i < s.events.size(); ++i) {
    const NoteEvent& e = s.events[i];
    const Expected& x = expected[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(e.instrument, x.instrument);
    EXPECT_EQ(e.start, roundToInt64(x.beat * kSampleRate));
    // Drum hits have no written duration, so the 0.0 in their rows is not compared.
    if (x.instrument == 0) {
      EXPECT_EQ(e.length, roundToInt64(x.beats * kSampleRate));
    }
    EXPECT_EQ(e.note, x.note);
    EXPECT_EQ(e.velocity, x.velocity);
  }
}

TEST(Score, RampsGlideWithinALineAndStepBetweenLines) {
  Score s;
  std::string error;
  ASSERT_TRUE(compileScore(text(), &s, &error)) << error;
  const AutomationCurve& c = s.automation[0][static_cast<int>(AutoParam::Cutoff)];
  // Cutoff curves hold the base-2 logarithm of the frequency, so exp2 turns a value back into
  // hertz.
  auto hz = [&](double beat) { return std::exp2(automationValue(c, roundToInt64(beat * kSampleRate), 0.0)); };
  // Instrument 1 has no ramp line, so its curve is empty and the caller's fallback comes back
  // unchanged.
  EXPECT_EQ(automationValue(s.automation[1][0], 0, 123.0), 123.0) << "no ramp: the patch's value";
  EXPECT_NEAR(hz(0), 100, 1e-6);
  // Halfway between 100 and 400 Hz on a logarithmic scale is 200; a glide linear in hertz would
  // give 250.
  EXPECT_NEAR(hz(1), 200, 1e-6) << "cutoff glides in octaves";
  EXPECT_NEAR(hz(2), 400, 1e-6);
  // If the curve glided on from one ramp line to the next, beat 3.9 would already be at about 955
  // Hz.
  EXPECT_NEAR(hz(3.9), 400, 1e-6) << "holds until the next line starts";
  EXPECT_NEAR(hz(4), 1000, 1e-6);
  EXPECT_NEAR(hz(100), 1000, 1e-6);
}

TEST(Score, PatternsPlayOnAnotherInstrumentAndPickUpsComeEarly) {
  const std::string instruments = std::string(kInstruments) + "instrument bell synth\n  osc1 sine\n  fm_index 3\n";
  // With start_ms 500, a play from beat -0.5 begins at 0 ms, the earliest moment a play may have.
  // Its second step falls on beat 0.5, exactly where "until" ends it, and is left out.
  const std::string arrangement =
      "tempo 60\nstart_ms 500\nlength_ms 10000\n"
      "section one 0\n"
      "  play tune as bell once\n"
      "  play beat from -0.5 until 0.5\n"
      "end 4\n";
  Score s;
  std::string error;
  ASSERT_TRUE(compileScore(text(instruments, kPatterns, arrangement), &s, &error)) << error;
  EXPECT_EQ(s.instruments[2].fmIndex, 3.0);
  // One drum hit, then the tune's A4 and the two notes of its chord.
  ASSERT_EQ(s.events.size(), 4u);
  // The pick-up: the beat's first hit half a beat before the section, at the very start of the show.
  EXPECT_EQ(s.events[0].instrument, 1);
  EXPECT_EQ(s.events[0].start, 0);
  for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(s.events[i].instrument, 2) << "the tune on the bell";
  EXPECT_EQ(s.events[1].note, 69);
  // Beat 0 lies at start_ms, so the tune's first note comes half a second in.
  EXPECT_EQ(s.events[1].start, roundToInt64(0.5 * kSampleRate));
}

TEST(Score, TempoMapPinsBeatsToMomentsAndKeepsEachStretchEven) {
  // Beat 0 at 100 ms; beat 4 pinned at 3700 (900 ms a beat), beat 6 inside the section at 5300
  // (800 ms), beat 8 at 6500 (600 ms); after the last pin the nominal 60 BPM, as before beat 0.
  const std::string arrangement =
      "tempo 60\nstart_ms 100\nlength_ms 10000\n"
      "section a 0\n"
      "  play beat from -0.05 once\n"
      "section b 4 at 3700\n"
      "  beat 2 at 5300\n"
      "  play tune\n"
      "section c 8 at 6500\n"
      "  play beat\n"
      "end 10\n";
  Score s;
  std::string error;
  ASSERT_TRUE(compileScore(text(kInstruments, kPatterns, arrangement), &s, &error)) << error;
  // A section's bpm is that of the stretch starting at its first beat: section b shows 75 (800 ms
  // a beat), although its later beats, after the pin on beat 6, run at 100.
  struct Mark {
    double ms, bpm;
  } marks[] = {{100, 60000.0 / 900}, {3700, 60000.0 / 800}, {6500, 60}};
  ASSERT_EQ(s.sections.size(), std::size(marks));
  for (std::size_t i = 0; i < std::size(marks); ++i) {
    EXPECT_DOUBLE_EQ(s.sections[i].ms, marks[i].ms) << s.sections[i].name;
    EXPECT_DOUBLE_EQ(s.sections[i].bpm, marks[i].bpm) << s.sections[i].name;
  }
  // Between two pins the time is interpolated evenly: beat 4.5 is 3700 + 0.5 x 800 = 4100 ms, and
  // beat 6.5 is 5300 + 0.5 x 600 = 5600 ms. Beats -0.05 and 9.5 lie outside the pins and use 1000
  // ms a beat.
  struct Point {
    double beat, ms;
  } points[] = {{-0.05, 50}, {0, 100},    {2, 1900}, {4, 3700},   {4.5, 4100},
                {6, 5300},   {6.5, 5600}, {8, 6500}, {9.5, 8000}, {10, 8500}};
  for (const Point& p : points) EXPECT_NEAR(s.beatToMs(p.beat), p.ms, 1e-9) << "beat " << p.beat;
  auto at = [](double ms) { return roundToInt64(ms * kSampleRate / 1000.0); };
  // Notes land on the map: the pick-up before beat 0 at the nominal tempo, the tune's chord on beat
  // 1.5 of each loop stretched with its stretch (5.5 and 7.5), section c's downbeat on its moment.
  std::vector<std::pair<int, int64_t>> starts;
  for (const NoteEvent& e : s.events) starts.emplace_back(e.instrument, e.start);
  // Drum hits on beats -0.05 and 0.95 straddle beat 0: 100 - 50 = 50 ms at the nominal tempo, then
  // 100 + 0.95 x 900 = 955 ms in the first stretch.
  const std::vector<std::pair<int, int64_t>> expected = {
      {1, at(50)},   {1, at(955)},  {0, at(3700)}, {0, at(4900)}, {0, at(4900)},
      {0, at(5300)}, {0, at(6200)}, {0, at(6200)}, {1, at(6500)}, {1, at(7500)}};
  EXPECT_EQ(starts, expected);
  // Beats 4 to 5 take 800 ms here, where the nominal tempo would give 1000.
  EXPECT_EQ(s.events[2].length, at(4500) - at(3700)) << "a held note lasts its beat of this stretch";
}

TEST(Score, DamagedFilesAreNamedWithLineAndReason) {
  // `expected` need only occur somewhere in the message, so some rows give just the reason and
  // others the file and line too. One row reaches its figure by arithmetic: 4 beats within 100 ms
  // are 25 ms a beat, or 2400 BPM.
  struct Case {
    int file;  // 0 instruments, 1 patterns, 2 arrangement
    std::string content, expected;
  } cases[] = {
      {0, "", "inst.txt: no instruments"},
      {0, "cutoff 100\n", "inst.txt:1: a setting before"},
      {0, "instrument a synth\n  cutoff nan\n", "inst.txt:2: \"nan\" is not a number"},
      {0, "instrument a synth\n  cutoff 99999\n", "inst.txt:2: cutoff 99999 is outside"},
      {0, "instrument a synth\n  wobble 1\n", "inst.txt:2: unknown setting \"wobble\""},
      {0, "instrument a organ\n", "inst.txt:1: unknown instrument kind"},
      {0, "instrument a synth\ninstrument a kick\n", "defined twice"},
      {0, "instrument a synth\n  osc1 buzz\n", "unknown waveform"},
      {0, std::string(kGarbage, sizeof kGarbage - 1), "inst.txt:2: unknown setting"},
      {0, "instrument a synth\n  fm_index 2\n", "inst.txt: instrument \"a\": fm_index needs a synth with osc1 sine"},
      {1, "pattern p 4\n  nobody x\n", "pat.txt:2: unknown instrument \"nobody\""},
      {1, "pattern p 4\n  syn H4\n", "pat.txt:2: \"H4\" is not a note"},
      {1, "pattern p 4\n  syn A4+B4+C5+D5+E5+F5+G5+A5+B5\n", "more than 8 notes"},
      {1, "pattern p 4\n  hit A4\n", "not a drum step"},
      {1, "pattern p 4\n  syn A4 .\n  hit x\n", "pat.txt:3: this lane has 1 steps"},
      {1, "pattern p 0\n  syn A4\n", "pat.txt:1: expected \"pattern NAME STEPS_PER_BEAT\""},
      {1, "pattern p 4\n", "pat.txt: pattern \"p\" has no lanes"},
      {1, "  syn A4\n", "pat.txt:1: a lane before"},
      {2, "tempo 1e9\nsection a 0\nend 4\n", "arr.txt:1: \"1e9\" is not a number in"},
      {2, "section a 0\n  play nothing\nend 4\n", "arr.txt:2: unknown pattern \"nothing\""},
      {2, "section a 4\nsection b 2\nend 8\n", "arr.txt:2: beat 2 does not come after"},
      {2, "section a 0\n  play tune\n", "arr.txt: no \"end BEAT\" line"},
      {2, "section a 0\n  play tune from 3 until 2\nend 4\n", "arr.txt:2: the play ends before it starts"},
      {2, "section a 0\n  ramp syn cutoff 2 100 1 200\nend 4\n", "must not go backwards"},
      {2, "section a 0\n  play tune as hit\nend 4\n", "arr.txt:2: pattern \"tune\" cannot be played as \"hit\""},
      {2, "section a 0\n  play beat as syn\nend 4\n", "drum steps and notes do not mix"},
      {2, "section a 0\n  play tune as nobody\nend 4\n", "arr.txt:2: unknown instrument \"nobody\""},
      {2, "start_ms 0\nsection a 0\n  play tune from -1\nend 4\n", "arr.txt:3: the play starts before the show"},
      {2, "section a 0\n  ramp syn osc1 0 1\nend 4\n", "cannot be automated"},
      {2, "section a 0\n  play tune\nend 4\nsection b 5\n", "nothing may follow"},
      {2, "length_ms 10000\nfade_ms 9000 20000\nsection a 0\nend 4\n", "the fade ends after length_ms"},
      {2, "section a 0\nend 99999\n", "beyond 5 minutes"},
      // the tempo map
      {2, "section a 0 at 50\nend 4\n", "arr.txt:1: beat 0 falls at start_ms"},
      {2, "section a 0 at\nend 4\n", "arr.txt:1: expected \"section NAME BEAT [at MS]\""},
      {2, "section a 0\nend 4 when 900\n", "arr.txt:2: expected \"end BEAT [at MS]\""},
      {2, "section a 0\nsection b 4 at 100\nend 8\n", "arr.txt:2: the tempo up to this beat would be 2400"},
      {2, "start_ms 1000\nsection a 0\nsection b 4 at 900\nend 8\n", "arr.txt:3: the moment does not come"},
      {2, "section a 0\n  beat 2 at 2000\nsection b 4 at 1500\nend 8\n", "arr.txt:3: the moment does not"},
      {2, "section a 0\n  beat 2 at 1000\n  beat 2 at 1100\nend 4\n", "arr.txt:3: beat 2.000000 is pinned twice"},
      {2, "section a 0\n  beat 0 at 10\nend 4\n", "arr.txt:2: beat 0 of a section is pinned on its"},
      {2, "section a 0\n  beat 2 1000\nend 4\n", "arr.txt:2: expected \"beat BEAT at MS\""},
      {2, "section a 0\nend 4 at 400000\n", "arr.txt:2: \"400000\" is not a number"},
      {2, "beat 2 at 100\nsection a 0\nend 4\n", "arr.txt:1: unknown setting \"beat\""},
  };
  for (const Case& c : cases) {
    std::string files[3] = {kInstruments, kPatterns, kArrangement};
    // Only one of the three texts is damaged. A damaged instruments text may also lack the syn and
    // hit that the patterns use, so its own error has to be reported before the patterns are
    // looked at.
    files[c.file] = c.content;
    Score s;
    std::string error;
    EXPECT_FALSE(compileScore(text(files[0], files[1], files[2]), &s, &error)) << c.content;
    EXPECT_NE(error.find(c.expected), std::string::npos) << "got: " << error;
  }
}

TEST(Score, WorkIsBoundedForHugeLoops) {
  // One beat of 16 empty steps, looped for five minutes, two hundred times over: refused quickly.
  std::string patterns = "pattern p 16\n";
  // Each lane is all rests, so no note ever comes out: a limit on the number of notes would not
  // stop this score, only one on the steps walked through.
  for (int i = 0; i < 64; ++i) patterns += "  syn . . . . . . . . . . . . . . . .\n";
  std::string arrangement = "tempo 300\nlength_ms 300000\nsection a 0\n";
  for (int i = 0; i < 200; ++i) arrangement += "  play p\n";
  // At 300 BPM a beat is 200 ms, so 1490 beats end at 298 s, inside length_ms and the 5-minute
  // limit. What remains to refuse is the work: 64 lanes x 16 steps x 1490 loops x 200 plays, about
  // 305 million steps.
  arrangement += "end 1490\n";
  Score s;
  std::string error;
  EXPECT_FALSE(compileScore(text(kInstruments, patterns, arrangement), &s, &error));
  EXPECT_NE(error.find("too long to compile"), std::string::npos) << error;
}

TEST(Score, MissingFolderNamesTheFile) {
  Score s;
  std::string error;
  EXPECT_FALSE(loadScore("no-such-score-folder", &s, &error));
  // The whole message is compared, so instruments.txt must be the first file opened, and the
  // system's own error text has to follow the path.
  EXPECT_EQ(error, "no-such-score-folder/instruments.txt: cannot open: No such file or directory");
}
