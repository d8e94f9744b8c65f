// The sounds shipped for the vessel: each a short 16-bit PCM mono WAV that
// the sound library can play, loud enough to hear and never clipped, and
// the engine sound a loop without a click where it wraps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Wave {
  int format = 0;
  int channels = 0;
  int rate = 0;
  int bits = 0;
  std::vector<std::int16_t> samples;
};

std::uint32_t Little(const std::string& bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) {
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  }
  return value;
}

// Reads the format and the samples of a RIFF WAVE file; fails the test on
// anything else.
Wave Read(const std::string& path, std::size_t* file_size) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)),
                          std::istreambuf_iterator<char>());
  *file_size = bytes.size();
  Wave wave;
  EXPECT_TRUE(bytes.size() >= 12 && bytes.compare(0, 4, "RIFF") == 0 &&
              bytes.compare(8, 4, "WAVE") == 0)
      << path << " is not a WAV file";
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const std::string id = bytes.substr(at, 4);
    const std::size_t size = Little(bytes, at + 4, 4);
    const std::size_t body = at + 8;
    if (body + size > bytes.size()) break;
    if (id == "fmt " && size >= 16) {
      wave.format = static_cast<int>(Little(bytes, body, 2));
      wave.channels = static_cast<int>(Little(bytes, body + 2, 2));
      wave.rate = static_cast<int>(Little(bytes, body + 4, 4));
      wave.bits = static_cast<int>(Little(bytes, body + 14, 2));
    } else if (id == "data") {
      for (std::size_t i = 0; i + 1 < size; i += 2) {
        wave.samples.push_back(
            static_cast<std::int16_t>(Little(bytes, body + i, 2)));
      }
    }
    at = body + size + (size & 1);
  }
  return wave;
}

TEST(SoundFilesTest, EachIsAShortCleanMonoWave) {
  struct Case {
    const char* file;
    double min_s, max_s;
    bool loops;
  };
  const Case cases[] = {{"Zelvar-Start.wav", 2.0, 5.0, false},
                        {"Zelvar-Gear.wav", 1.0, 5.0, false},
                        {"Zelvar-Canopy.wav", 0.5, 3.0, false},
                        {"Zelvar-Eng.wav", 0.5, 2.0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::size_t size = 0;
    const Wave w = Read(std::string(ZELVAR_SOUND_DIR) + "/" + c.file, &size);
    EXPECT_LT(size, 200u * 1024u);
    EXPECT_EQ(w.format, 1);  // PCM
    EXPECT_EQ(w.channels, 1);
    EXPECT_TRUE(w.rate == 22050 || w.rate == 44100) << w.rate;
    EXPECT_EQ(w.bits, 16);
    ASSERT_GT(w.rate, 0);
    ASSERT_FALSE(w.samples.empty());
    const double seconds = static_cast<double>(w.samples.size()) / w.rate;
    EXPECT_GE(seconds, c.min_s);
    EXPECT_LE(seconds, c.max_s);

    const auto [low, high] =
        std::minmax_element(w.samples.begin(), w.samples.end());
    const int peak = std::max(-static_cast<int>(*low), static_cast<int>(*high));
    EXPECT_LT(peak, 32767) << "clipped";
    EXPECT_GT(peak, 32768 / 2) << "quieter than -6 dB full scale";

    if (c.loops) {
      // The step from the last sample back to the first is no bigger than
      // the steps inside the loop.
      int largest_step = 0;
      for (std::size_t i = 1; i < w.samples.size(); ++i) {
        largest_step =
            std::max(largest_step, std::abs(w.samples[i] - w.samples[i - 1]));
      }
      EXPECT_LE(std::abs(w.samples.front() - w.samples.back()),
                largest_step / 4);
    }
  }
}

}  // namespace
