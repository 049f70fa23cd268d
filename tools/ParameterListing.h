#pragma once

class TarvikX8VBusCompressor;

// Prints the plug-in's identity and its parameters as a host shows them.
void ListIdentityAndParameters(const TarvikX8VBusCompressor& plugin);
