#pragma once

#include "Catalogue.h"

/** The pictures of the header, footer, menu and dialogs, in the maker's
    palette: light marks on transparent ground. */
namespace artgen
{
juce::Image renderChrome (const Resource& resource);
} // namespace artgen
