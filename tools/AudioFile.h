#pragma once

#include <sndfile.h>

#include <string>
#include <vector>

// A sound file read or written in blocks of frames, samples as 64-bit floats, one vector per channel.
class AudioFileReader
{
public:
  AudioFileReader() = default;
  ~AudioFileReader();
  AudioFileReader(const AudioFileReader&) = delete;
  AudioFileReader& operator=(const AudioFileReader&) = delete;

  // False with one line in error when the file is missing, a folder, unreadable or not a sound file.
  bool Open(const std::string& path, std::string& error);
  // Up to frames frames into channels (resized to the file's channel count); returns the frames read.
  int Read(std::vector<std::vector<double>>& channels, int frames);

  const SF_INFO& Info() const { return info; }

private:
  SNDFILE* file = nullptr;
  SF_INFO info{};
  std::vector<double> interleaved;
};

// Writes to a temporary file beside the destination and renames it into place only on Commit, so that
// the destination is never left partial or empty; without Commit the temporary file is removed.
class AudioFileWriter
{
public:
  AudioFileWriter() = default;
  ~AudioFileWriter();
  AudioFileWriter(const AudioFileWriter&) = delete;
  AudioFileWriter& operator=(const AudioFileWriter&) = delete;

  // The destination gets format's type, sample format, channels and rate.
  bool Open(const std::string& path, const SF_INFO& format, std::string& error);
  bool Write(const std::vector<std::vector<double>>& channels, int frames, std::string& error);
  bool Commit(std::string& error);

private:
  void Discard();

  SNDFILE* file = nullptr;
  SF_INFO info{};
  std::string destination;
  std::string temporary;
  std::vector<double> interleaved;
};
