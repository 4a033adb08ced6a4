#pragma once

#include "Catalogue.h"

/** The pictures of the header, footer, menu and dialogs, in the maker's
    palette: light marks on transparent ground. */
namespace artgen
{
juce::Image renderChrome (const Resource& resource);

/** The Standalone's desktop icon, `size` pixels square: the maker's monogram on a
    dark rounded tile. Not embedded; the package installs it. */
juce::Image renderAppIcon (int size);
} // namespace artgen
