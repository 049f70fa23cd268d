#pragma once

namespace tarvik::vst3host
{
class Vst3Plugin;
}

// Main thread. Prints the plug-in's identity, as its factory describes it, its buses and its parameters,
// as its controller describes them, to standard output.
void ListIdentityAndParameters(tarvik::vst3host::Vst3Plugin& plugin);
