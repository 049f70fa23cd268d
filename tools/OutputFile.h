#pragma once

#include <sndfile.h>

#include <string>

// What a render writes and where, settled before any audio is rendered: the sound file format that the
// output's name asks for, and whether the output can take the render at all.

// Main thread. The format of the file path names by its extension (any letter case): the container
// libsndfile writes for it, with the input's sample format where that container takes it (and the
// input's whole format for the input's own container), else the first the container takes of 24-bit
// PCM, Vorbis, MPEG layer III and libsndfile's own list; the input's channels and rate. False with one
// line in error for an extension that names no container libsndfile writes.
bool OutputFormatFor(const std::string& path, const SF_INFO& input, SF_INFO& output, std::string& error);

// The container and sample format of a libsndfile format, as libsndfile names them, e.g.
// "WAV (Microsoft), Signed 24 bit PCM".
std::string FormatName(int format);

// Main thread. False with one line in error when out cannot take a render of in: out is a folder or
// something other than a file, its folder is missing, or it is in itself, however the two are spelled
// (relative or absolute, through symbolic or hard links). in may be a name that is no file (the
// built-in signal's).
bool CheckOutputPath(const std::string& in, const std::string& out, std::string& error);
