// halcyon-contact-sheet ARTWORK_FOLDER INTER_FONT_FOLDER OUTPUT_FOLDER
//
// Lays the generated pictures out for review and writes into OUTPUT_FOLDER:
//   contact-sheet.png   every resource; strips as frames 0, 1, 50 and 99,
//                       the needle strips as frames 0, 133, 194 and 209;
//   contact-sheet-chrome.png  the header, menu and dialog pictures alone;
//   panel-vintage.png,  the editor area of each skin as the editor draws it:
//   panel-modern.png    background, then every control's frame at its
//                       default value at its bounds (masks applied);
//   panel-*-1..5.png    the same panels in five overlapping parts, full size;
//   skins-preview.png   both panels, reduced, in a lively state (needle near
//                       0 VU, lamps lit), small enough for the README.

#include "Catalogue.h"
#include "Typesetter.h"

#include <functional>
#include <iostream>

namespace
{
using namespace artgen;

// Reads the catalogue's pictures from one folder. Nothing is cached: each call to get loads and
// decodes the file again.
class ArtworkFolder
{
public:
    explicit ArtworkFolder (juce::File folderToUse)
        : folder (std::move (folderToUse))
    {
    }

    juce::Image get (const Resource& resource) const
    {
        // A picture that cannot be loaded comes back as a null image, which makeTile checks for.
        // The others become ARGB in main memory, because reduce reads their pixels as
        // juce::PixelARGB.
        auto image = juce::ImageFileFormat::loadFrom (folder.getChildFile (resource.fileName));
        return image.isValid() ? juce::SoftwareImageType().convert (image).convertedToFormat (juce::Image::ARGB) : juce::Image();
    }

private:
    juce::File folder;
};

/** Area-averaging reduction, sharp enough to judge fine print at a glance. */
juce::Image reduce (const juce::Image& source, int width, int height)
{
    // The source must be ARGB too, since both images are accessed through juce::PixelARGB
    // pointers.
    juce::Image out (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    const juce::Image::BitmapData src (source, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData dst (out, juce::Image::BitmapData::writeOnly);
    const auto sx = (double) source.getWidth() / width, sy = (double) source.getHeight() / height;

    for (int y = 0; y < height; ++y)
    {
        // Each output row averages a block of whole source rows. Going from 10 rows to 4, the
        // blocks are rows 0-1, 2-4, 5-6 and 7-9, with no gap or overlap. The maximum keeps at
        // least one row in a block when the output is larger than the source.
        const auto y0 = (int) (y * sy), y1 = std::max (y0 + 1, (int) ((y + 1) * sy));
        for (int x = 0; x < width; ++x)
        {
            const auto x0 = (int) (x * sx), x1 = std::max (x0 + 1, (int) ((x + 1) * sx));
            double a = 0, r = 0, g = 0, b = 0;
            for (int j = y0; j < y1; ++j)
            {
                for (int i = x0; i < x1; ++i)
                {
                    const auto* p = reinterpret_cast<const juce::PixelARGB*> (src.getPixelPointer (i, j));
                    // The sums are of premultiplied values, so transparent pixels add no colour of
                    // their own to the edges.
                    a += p->getAlpha();
                    r += p->getRed();
                    g += p->getGreen();
                    b += p->getBlue();
                }
            }
            const auto n = (double) ((x1 - x0) * (y1 - y0));
            auto* q = reinterpret_cast<juce::PixelARGB*> (dst.getPixelPointer (x, y));
            // Adding 0.5 turns the truncating cast into rounding.
            q->setARGB ((juce::uint8) (a / n + 0.5), (juce::uint8) (r / n + 0.5), (juce::uint8) (g / n + 0.5), (juce::uint8) (b / n + 0.5));
        }
    }
    return out;
}

// The defaults are the resting panel: lamps out and the needle on its first frame.
struct PanelState
{
    bool lampsLit = false;
    int needleFrame = 0;
};

// Draws one skin's panel at full size. The catalogue must hold a background for the skin, as the
// lookup is used directly; the picture loaded from it is the canvas the controls are drawn on.
juce::Image composePanel (const ArtworkFolder& art, Skin skin, PanelState state)
{
    auto panel = art.get (*findResource (Kind::background, skin, Control::none));
    juce::Graphics g (panel);

    for (auto control : editorControls())
    {
        const auto bounds = controlBounds (control, skin);
        const auto drawFrame = [&] (const Resource& strip, int frame, const Resource* mask)
        {
            const auto cell = strip.frameArea (frame);
            // The clip set by a mask must not reach the next control, so the state is saved here
            // and restored after drawing. The mask is moved to the control's bounds, and its alpha
            // decides how much of the frame shows.
            g.saveState();
            if (mask != nullptr)
                g.reduceClipRegion (art.get (*mask), juce::AffineTransform::translation (bounds.getPosition().toFloat()));
            // Source and target both take their size from the bounds, so the frame is copied
            // without scaling; the cell supplies only the position in the strip.
            g.drawImage (art.get (strip), bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(), cell.getX(), cell.getY(), bounds.getWidth(), bounds.getHeight(), false);
            g.restoreState();
        };

        // The first kind of strip found for a control decides how it is drawn, so the order of the
        // tests matters. A missing mask just leaves the frame unclipped.
        if (auto* strip = findResource (Kind::knobStrip, skin, control))
            drawFrame (*strip, defaultKnobFrame (control), findResource (Kind::knobMask, skin, control));
        else if (auto* selector = findResource (Kind::selectorStrip, skin, control))
            drawFrame (*selector, selectorRowForValue (skin, control, 0), nullptr);
        else if (auto* needle = findResource (Kind::needleStrip, skin, control))
            drawFrame (*needle, state.needleFrame, findResource (Kind::needleMask, skin, control));
        else if (auto* lamp = findResource (Kind::lampStrip, skin, control))
            drawFrame (*lamp, state.lampsLit ? 6 : 0, nullptr);
        else if (auto* lit = findResource (Kind::lampLit, skin, control); lit != nullptr && state.lampsLit)
            g.drawImage (art.get (*lit), bounds.toFloat());
    }
    return panel;
}

std::vector<int> framesToShow (const Resource& r)
{
    // Kinds that hold a single picture break out of the switch and show frame 0.
    switch (r.kind)
    {
        case Kind::knobStrip:
            return { 0, 1, 50, 99 };
        case Kind::needleStrip:
            return { 0, 133, 194, 209 };
        case Kind::selectorStrip:
            return { 0, 1, 2 };
        case Kind::lampStrip:
            return { 0, 6 };
        case Kind::background:
        case Kind::knobMask:
        case Kind::needleMask:
        case Kind::lampLit:
        case Kind::chrome:
            break;
    }
    return { 0 };
}

juce::String captionOf (const Resource& r)
{
    return r.fileName + "  " + juce::String (r.width) + " x " + juce::String (r.height);
}

constexpr int sheetWidth = 3000, tileMargin = 24, captionHeight = 34;

/** One picture's tile: its caption and the frames shown of it, side by side. */
struct Tile
{
    // Points at the catalogue's entry, which must outlive the tile.
    const Resource* resource;
    std::vector<juce::Image> frames;
    int width, height;
};

/** The frames shown of a picture, each reduced to fit a tile. */
Tile makeTile (const ArtworkFolder& art, const Resource& r, const juce::Font& font)
{
    Tile tile { &r, {}, 0, 0 };
    const auto image = art.get (r);
    for (auto f : framesToShow (r))
    {
        // A clipped image shares its pixels with the whole strip. The copy lets the strip be freed
        // once the tile is made.
        auto frame = image.isValid() ? image.getClippedImage (r.frameArea (f)).createCopy() : juce::Image();
        const auto maxHeight = r.kind == Kind::background ? 580 : 300;
        if (frame.isValid() && (frame.getHeight() > maxHeight || frame.getWidth() > sheetWidth - 2 * tileMargin))
        {
            // The tighter limit sets the scale for both sides, which keeps the proportions. A 600
            // x 600 knob frame gets 300 / 600 = 0.5 and becomes 300 x 300.
            const auto k = std::min ((double) maxHeight / frame.getHeight(), (double) (sheetWidth - 2 * tileMargin) / frame.getWidth());
            frame = reduce (frame, std::max (1, (int) (frame.getWidth() * k)), std::max (1, (int) (frame.getHeight() * k)));
        }
        if (frame.isValid())
        {
            // The gap of 8 goes between frames only: four frames 100 wide take 4 x 100 + 3 x 8 =
            // 424. contactSheet steps by the same 8 when it draws them.
            tile.width += frame.getWidth() + (tile.frames.empty() ? 0 : 8);
            tile.height = std::max (tile.height, frame.getHeight());
            tile.frames.push_back (frame);
        }
    }
    // A caption wider than its frames widens the tile, so it cannot run into the next one. A
    // picture that failed to load still gets a tile with its caption alone.
    tile.width = std::max (tile.width, (int) Typesetter::width (font, captionOf (r)) + 10);
    tile.height += captionHeight;
    return tile;
}

/** Where each tile goes when they flow into rows; the sheet's height. */
int flowTiles (const std::vector<Tile>& tiles, std::vector<juce::Point<int>>& positions)
{
    int x = tileMargin, y = tileMargin, rowHeight = 0;
    for (const auto& t : tiles)
    {
        // Tiles may reach x = 2976. Three tiles 1400 wide start at 24, 1448 and 2872, and the
        // third would end at 4272, so it moves to the next row. The second test keeps a tile wider
        // than the sheet from leaving an empty row before it.
        if (x + t.width > sheetWidth - tileMargin && x > tileMargin)
        {
            x = tileMargin;
            y += rowHeight + tileMargin;
            rowHeight = 0;
        }
        // Pushed once per tile in order, so positions and tiles share their indices.
        positions.push_back ({ x, y });
        x += t.width + tileMargin;
        rowHeight = std::max (rowHeight, t.height);
    }
    return y + rowHeight + tileMargin;
}

juce::Image contactSheet (const ArtworkFolder& art, const std::function<bool (const Resource&)>& include)
{
    const auto font = Typesetter::medium (20.0f);
    std::vector<Tile> tiles;
    for (auto& r : resources())
        if (include (r))
            tiles.push_back (makeTile (art, r, font));

    std::vector<juce::Point<int>> positions;
    // flowTiles fills positions while working out the height, so it has to run before the drawing
    // loop reads them.
    juce::Image sheet (juce::Image::ARGB, sheetWidth, flowTiles (tiles, positions), true, juce::SoftwareImageType());
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff3a3b3e));

    for (size_t i = 0; i < tiles.size(); ++i)
    {
        const auto& t = tiles[i];
        auto p = positions[i];
        g.setColour (juce::Colour (0xffe0e0e0));
        g.fillPath (Typesetter::line (font, captionOf (*t.resource), { (float) p.x, (float) p.y + 12.0f }, juce::Justification::left));
        p.y += captionHeight;
        for (auto& frame : t.frames)
        {
            // Light-on-transparent pictures are shown on the bars' colour, masks on black.
            const auto backdrop = t.resource->kind == Kind::knobMask || t.resource->kind == Kind::needleMask ? juce::Colours::black : juce::Colour (0xff222222);
            g.setColour (backdrop);
            g.fillRect (p.x, p.y, frame.getWidth(), frame.getHeight());
            g.drawImageAt (frame, p.x, p.y);
            p.x += frame.getWidth() + 8;
        }
    }
    return sheet;
}

bool write (const juce::Image& image, const juce::File& file)
{
    // Encoding into memory first means that a failed encoding leaves an existing file as it was.
    juce::MemoryOutputStream out;
    return juce::PNGImageFormat().writeImageToStream (image, out) && file.replaceWithData (out.getData(), out.getDataSize());
}
} // namespace

// Returns 2 for a wrong call and 1 when a font, folder or output file fails. One failed picture
// does not stop the rest from being written.
int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::cerr << "usage: halcyon-contact-sheet ARTWORK_FOLDER INTER_FONT_FOLDER OUTPUT_FOLDER\n";
        return 2;
    }

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const ArtworkFolder art (cwd.getChildFile (argv[1]));
    const auto out = cwd.getChildFile (argv[3]);
    // The fonts must be loaded before contactSheet measures and draws its captions. An output
    // folder that already exists is accepted.
    if (! Typesetter::load (cwd.getChildFile (argv[2])) || ! out.createDirectory())
    {
        std::cerr << "halcyon-contact-sheet: cannot load the fonts or create " << out.getFullPathName() << "\n";
        return 1;
    }

    auto ok = write (contactSheet (art, [] (const Resource&)
                                   { return true; }),
                     out.getChildFile ("contact-sheet.png"));
    // The write stands before `&& ok`, so it runs even after an earlier failure. The same order is
    // kept in the later writes.
    ok = write (contactSheet (art, [] (const Resource& r)
                              { return r.kind == Kind::chrome && r.width < 1000; }),
                out.getChildFile ("contact-sheet-chrome.png"))
         && ok;

    const PanelState lively { true, needleFrameForGain (0.85f) };
    // The panels are five times as wide as high, so each preview is 960 x 192 and the two with
    // their gap make 390 rows.
    constexpr int previewWidth = 960, previewHeight = previewWidth / 5, gap = 6;
    juce::Image preview (juce::Image::RGB, previewWidth, 2 * previewHeight + gap, true, juce::SoftwareImageType());
    juce::Graphics g (preview);
    g.fillAll (juce::Colour (0xff222222));

    for (auto skin : { Skin::vintage, Skin::modern })
    {
        const auto name = skin == Skin::vintage ? "vintage" : "modern";
        const auto panel = composePanel (art, skin, {});
        ok = write (panel, out.getChildFile (juce::String ("panel-") + name + ".png")) && ok;
        // Steps of 562.5 pixels, multiplied before dividing to stay in integers: the parts start
        // at 0, 562, 1125, 1687 and 2250. Each is 750 wide, so neighbours share 187 or 188 pixels
        // and the last ends at 3000.
        for (int part = 0; part < 5; ++part)
            ok = write (panel.getClippedImage ({ part * 5625 / 10, 0, 750, 600 }),
                        out.getChildFile (juce::String ("panel-") + name + "-" + juce::String (part + 1) + ".png"))
                 && ok;
        // The lively panel is composed afresh, separate from the resting one written above.
        // Vintage goes on top and modern starts at row 198.
        g.drawImageAt (reduce (composePanel (art, skin, lively), previewWidth, previewHeight), 0, skin == Skin::vintage ? 0 : previewHeight + gap);
    }
    ok = write (preview, out.getChildFile ("skins-preview.png")) && ok;

    return ok ? 0 : 1;
}
