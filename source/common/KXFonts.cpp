#include "common/KXFonts.h"

#include <BinaryData.h>

namespace KXFonts
{
namespace
{
    /** Made on first use and released when JUCE shuts down, before the leak
        detector counts what is left; a plain static would outlive it. */
    class Typefaces : private juce::DeletedAtShutdown
    {
    public:
        Typefaces()
            : light (juce::Typeface::createSystemTypefaceFor (BinaryData::KXFontInterLight_otf, (size_t) BinaryData::KXFontInterLight_otfSize))
            , medium (juce::Typeface::createSystemTypefaceFor (BinaryData::KXFontInterMedium_otf, (size_t) BinaryData::KXFontInterMedium_otfSize))
        {
        }

        ~Typefaces() override { clearSingletonInstance(); }

        juce::Typeface::Ptr light, medium;

        JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (Typefaces)
    };

    JUCE_IMPLEMENT_SINGLETON (Typefaces)
} // namespace

juce::Typeface::Ptr interLight()
{
    return Typefaces::getInstance()->light;
}

juce::Typeface::Ptr interMedium()
{
    return Typefaces::getInstance()->medium;
}
} // namespace KXFonts
