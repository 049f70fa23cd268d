/*
 * Reads a sound file through libsndfile into one vector per channel, and writes one out through a
 * temporary file in the destination's folder. A reader is opened, then read block by block, with
 * each block de-interleaved. A writer goes through Open, any number of Writes and then Commit,
 * which renames the temporary file into place. Its destructor calls Discard, which closes the file
 * and deletes the temporary unless Commit has cleared its name.
 */
#include "tools/AudioFile.h"

#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>

AudioFileReader::~AudioFileReader()
{
  if (file)
    sf_close(file);
}

bool AudioFileReader::Open(const std::string& path, std::string& error)
{
  std::error_code ec;
  // A path whose check fails counts as missing, and nothing is thrown.
  if (!std::filesystem::exists(path, ec))
  {
    error = "cannot read " + path + ": no such file";
    return false;
  }
  // libsndfile would call a folder a file of no format it knows.
  if (std::filesystem::is_directory(path, ec))
  {
    error = "cannot read " + path + ": it is a folder; give the name of a sound file";
    return false;
  }
  // Cleared first, because libsndfile expects a zero format when opening for read.
  info = SF_INFO{};
  file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file)
  {
    // With no handle, sf_strerror reports the error from this failed open.
    error = "cannot read " + path + ": " + sf_strerror(nullptr);
    return false;
  }
  if (info.channels < 1 || info.samplerate < 1)
  {
    error = "cannot read " + path + ": no audio in it";
    return false;
  }
  return true;
}

int AudioFileReader::Read(std::vector<std::vector<double>>& channels, int frames)
{
  const auto count = static_cast<std::size_t>(info.channels);
  // The buffer is sized for the whole request, but got may be smaller at the end of the file. Each
  // vector still becomes frames long, and only its first got samples are set here. With 3
  // channels, frame 2 of channel 1 is interleaved[7].
  interleaved.resize(static_cast<std::size_t>(frames) * count);
  const auto got = static_cast<int>(sf_readf_double(file, interleaved.data(), frames));
  channels.resize(count);
  for (std::size_t c = 0; c < count; ++c)
  {
    channels[c].resize(static_cast<std::size_t>(frames));
    for (int f = 0; f < got; ++f)
      channels[c][static_cast<std::size_t>(f)] = interleaved[static_cast<std::size_t>(f) * count + c];
  }
  return got;
}

AudioFileWriter::~AudioFileWriter()
{
  Discard();
}

bool AudioFileWriter::Open(const std::string& path, const SF_INFO& format, std::string& error)
{
  destination = path;
  const std::filesystem::path target(path);
  std::random_device random;
  // The name looks like ".out.flac.partial-N" with N below 1000000. It sits in the same folder, so
  // Commit renames within that folder.
  temporary = (target.parent_path() / ("." + target.filename().string() + ".partial-" +
                                       std::to_string(random() % 1000000u)))
                  .string();
  info = format;
  // libsndfile fills these fields itself, so only type, channels and rate carry over.
  info.frames = 0;
  info.sections = 0;
  info.seekable = 0;
  file = sf_open(temporary.c_str(), SFM_WRITE, &info);
  if (!file)
  {
    error = "cannot write " + path + ": " + sf_strerror(nullptr);
    return false;
  }
  // Samples beyond full scale are clipped rather than wrapped in integer formats.
  sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  return true;
}

bool AudioFileWriter::Write(const std::vector<std::vector<double>>& channels, int frames, std::string& error)
{
  const auto count = static_cast<std::size_t>(info.channels);
  interleaved.resize(static_cast<std::size_t>(frames) * count);
  for (std::size_t c = 0; c < count; ++c)
    for (int f = 0; f < frames; ++f)
      interleaved[static_cast<std::size_t>(f) * count + c] = channels[c][static_cast<std::size_t>(f)];
  // A short write counts as failure.
  if (sf_writef_double(file, interleaved.data(), frames) != frames)
  {
    error = "cannot write " + destination + ": " + sf_strerror(file);
    return false;
  }
  return true;
}

bool AudioFileWriter::Commit(std::string& error)
{
  const int closed = sf_close(file);
  // Set to null so that Discard does not close the file a second time.
  file = nullptr;
  std::error_code ec;
  if (closed == 0)
    std::filesystem::rename(temporary, destination, ec);
  if (closed != 0 || ec)
  {
    error = "cannot write " + destination + (ec ? ": " + ec.message() : "");
    Discard();
    return false;
  }
  // Cleared so that the destructor's Discard leaves the committed file alone.
  temporary.clear();
  return true;
}

void AudioFileWriter::Discard()
{
  if (file)
    sf_close(file);
  file = nullptr;
  if (!temporary.empty())
    std::remove(temporary.c_str());
  temporary.clear();
}
