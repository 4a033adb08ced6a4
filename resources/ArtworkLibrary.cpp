// The artwork library holds only the pictures JUCE's binary-data step generates
// (ArtworkData.h); a shared library needs one source of its own.
