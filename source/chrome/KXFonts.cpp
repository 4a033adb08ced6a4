/*
 * Hands out the light and medium typefaces built into the binary; each is created on the first
 * call and shared by later ones.
 */
#include "chrome/KXFonts.h"

#include <BinaryData.h>

namespace KXFonts
{
juce::Typeface::Ptr interLight()
{
    static const auto typeface = juce::Typeface::createSystemTypefaceFor (BinaryData::KXFontInterLight_otf, (size_t) BinaryData::KXFontInterLight_otfSize);
    return typeface;
}

juce::Typeface::Ptr interMedium()
{
    static const auto typeface = juce::Typeface::createSystemTypefaceFor (BinaryData::KXFontInterMedium_otf, (size_t) BinaryData::KXFontInterMedium_otfSize);
    return typeface;
}
} // namespace KXFonts
