/*
 * Chooses the libsndfile format a render writes and checks the output path before any audio is
 * rendered. OutputFormatFor maps the path's extension to a container, first through the alias
 * table and then through libsndfile's own list of containers. It then builds an ordered list of
 * candidate formats and keeps the first one sf_format_check accepts for the input's rate and
 * channels. KnownExtensions and InfoName only build error and display text. CheckOutputPath works
 * on the file system alone and does not depend on the format.
 */
#include "tools/OutputFile.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// Extensions in common use that libsndfile's own list names otherwise or not at all, and the sample
// format each implies where it implies one.
struct Alias
{
  const char* extension;
  int major;
  int subtype; // 0: none implied
};
// Searched before libsndfile's list, so an extension here overrides what libsndfile says about it.
// An entry with a subtype makes that subtype the only candidate format.
constexpr Alias kAliases[] = {
    {"wav", SF_FORMAT_WAV, 0},
    {"aif", SF_FORMAT_AIFF, 0},
    {"aiff", SF_FORMAT_AIFF, 0},
    {"aifc", SF_FORMAT_AIFF, 0},
    {"snd", SF_FORMAT_AU, 0},
    {"ogg", SF_FORMAT_OGG, 0},
    {"oga", SF_FORMAT_OGG, 0},
    {"opus", SF_FORMAT_OGG, SF_FORMAT_OPUS},
    {"mp3", SF_FORMAT_MPEG, SF_FORMAT_MPEG_LAYER_III},
};
// Tried after the input's own sample format, before libsndfile's list.
constexpr int kPreferredSubtypes[] = {SF_FORMAT_PCM_24, SF_FORMAT_VORBIS, SF_FORMAT_MPEG_LAYER_III};

std::string Lower(std::string text)
{
  for (char& c : text)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Queries libsndfile with no file open for the length of one of its lists. The count starts at 0,
// so the loops over the list run zero times if the call fills in nothing.
int Count(int command)
{
  int count = 0;
  sf_command(nullptr, command, &count, sizeof count);
  return count;
}

// Entry index of libsndfile's list of containers (SFC_GET_FORMAT_MAJOR) or sample formats
// (SFC_GET_FORMAT_SUBTYPE).
SF_FORMAT_INFO ListEntry(int command, int index)
{
  SF_FORMAT_INFO entry{};
  entry.format = index;
  sf_command(nullptr, command, &entry, sizeof entry);
  return entry;
}

// The container and the implied sample format for an extension; major 0 when libsndfile has none.
Alias ContainerFor(const std::string& extension)
{
  for (const Alias& alias : kAliases)
    if (extension == alias.extension)
      return alias;
  // Extensions from libsndfile are lowered as the given one is, so "WAV" and "wav" compare equal.
  // The first container listing the extension wins, masked down to its container bits.
  for (int i = 0, n = Count(SFC_GET_FORMAT_MAJOR_COUNT); i < n; ++i)
  {
    const SF_FORMAT_INFO entry = ListEntry(SFC_GET_FORMAT_MAJOR, i);
    if (entry.extension && extension == Lower(entry.extension))
      return {nullptr, entry.format & SF_FORMAT_TYPEMASK, 0};
  }
  return {nullptr, 0, 0};
}

std::string KnownExtensions()
{
  std::vector<std::string> known;
  for (const Alias& alias : kAliases)
    known.emplace_back(alias.extension);
  for (int i = 0, n = Count(SFC_GET_FORMAT_MAJOR_COUNT); i < n; ++i)
  {
    const SF_FORMAT_INFO entry = ListEntry(SFC_GET_FORMAT_MAJOR, i);
    // An extension that is both an alias and in libsndfile's list is named once, at the alias's
    // place.
    if (entry.extension && std::find(known.begin(), known.end(), Lower(entry.extension)) == known.end())
      known.emplace_back(Lower(entry.extension));
  }
  std::string text;
  for (const std::string& extension : known)
    text += (text.empty() ? "" : ", ") + extension;
  return text;
}

std::string InfoName(int command, int format)
{
  SF_FORMAT_INFO entry{};
  entry.format = format;
  // Gives "?" when the call fails or supplies no name, so an error line or FormatName always has
  // text in that place.
  return sf_command(nullptr, command, &entry, sizeof entry) == 0 && entry.name ? entry.name : "?";
}
} // namespace

bool OutputFormatFor(const std::string& path, const SF_INFO& input, SF_INFO& output, std::string& error)
{
  const std::string extension = Lower(fs::path(path).extension().string());
  // extension() keeps the leading dot, which is cut off here: ".FLAC" is lowered to ".flac" and
  // searched as "flac". A name with no extension is searched as an empty string.
  const Alias container = ContainerFor(extension.empty() ? "" : extension.substr(1));
  if (container.major == 0)
  {
    error = "cannot tell a sound file format from the name " + path + " (" +
            (extension.empty() ? std::string("it has no extension")
                               : "libsndfile writes no " + extension + " files") +
            "; one of: " + KnownExtensions() + ")";
    return false;
  }
  const int inputSubtype = input.format & SF_FORMAT_SUBMASK;
  std::vector<int> candidates;
  if (container.subtype != 0)
  {
    candidates.push_back(container.major | container.subtype); // the extension names the sample format too
  }
  else
  {
    // Example: a 16-bit PCM WAV input written to "x.aiff". The containers differ, so the whole
    // input format is skipped. The candidates are AIFF with 16-bit PCM, then 24-bit PCM, Vorbis,
    // MPEG layer III, then every libsndfile subtype. The first that passes is AIFF with 16-bit
    // PCM. A repeated candidate only gets checked again.
    if ((input.format & SF_FORMAT_TYPEMASK) == container.major)
      candidates.push_back(input.format); // the input's own container keeps its whole format, byte order too
    candidates.push_back(container.major | inputSubtype);
    for (int subtype : kPreferredSubtypes)
      candidates.push_back(container.major | subtype);
    for (int i = 0, n = Count(SFC_GET_FORMAT_SUBTYPE_COUNT); i < n; ++i)
      candidates.push_back(container.major |
                           (ListEntry(SFC_GET_FORMAT_SUBTYPE, i).format & SF_FORMAT_SUBMASK));
  }

  // Reset, so that only the rate and channels come from the input; sf_format_check sees those with
  // each candidate.
  output = SF_INFO{};
  output.samplerate = input.samplerate;
  output.channels = input.channels;
  for (int format : candidates)
  {
    output.format = format;
    if (sf_format_check(&output))
      return true;
  }
  // Reached when no candidate passes, e.g. a channel count or rate the container does not take
  // with any sample format.
  error = "cannot write " + path + ": libsndfile writes no " +
          InfoName(SFC_GET_FORMAT_INFO, container.major) + " files of " + std::to_string(input.channels) +
          " channel(s) at " + std::to_string(input.samplerate) + " Hz";
  return false;
}

std::string FormatName(int format)
{
  return InfoName(SFC_GET_FORMAT_INFO, format & SF_FORMAT_TYPEMASK) + ", " +
         InfoName(SFC_GET_FORMAT_INFO, format & SF_FORMAT_SUBMASK);
}

bool CheckOutputPath(const std::string& in, const std::string& out, std::string& error)
{
  const fs::path target(out);
  std::error_code ec;
  const fs::file_status status = fs::status(target, ec);
  // has_filename is false for a path ending in a separator, such as "out/", even when no such
  // folder exists. The error_code keeps status from throwing; a missing file then simply counts as
  // not existing.
  if (fs::is_directory(status) || !target.has_filename())
  {
    error = "cannot write " + out + ": it is a folder; give the name of a sound file";
    return false;
  }
  if (fs::exists(status) && !fs::is_regular_file(status))
  {
    error = "cannot write " + out + ": it is not a regular file";
    return false;
  }
  // A bare name such as "out.wav" has no parent path, so the current folder is checked.
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  if (!fs::is_directory(folder, ec))
  {
    error = "cannot write " + out + ": there is no folder " + folder.string();
    return false;
  }
  // Compared only when the output already exists. A failure reported in ec, e.g. for an input name
  // that is no file, counts as two different files.
  if (fs::exists(status) && fs::equivalent(in, target, ec) && !ec)
  {
    error = "cannot write " + out + ": it is the input file " + in +
            "; the render would replace what it reads (give another output file)";
    return false;
  }
  return true;
}
