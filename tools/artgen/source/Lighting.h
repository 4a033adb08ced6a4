#pragma once

#include "Raster.h"

/** One studio lighting set-up shared by every picture, so that knobs, bezels,
    lamps and panels agree: a soft key light from the upper left, a dim rim
    light from the lower right and a studio environment for reflections. */
namespace artgen
{
struct Material
{
    Rgba albedo; // diffuse colour
    float ambient = 0.3f; // light reaching the surface from everywhere
    float diffuse = 0.7f; // share of the key light
    float reflectance = 0.04f; // reflectance facing the viewer (Fresnel F0)
    float reflection = 1.0f; // strength of environment reflections
    float gloss = 60.0f; // highlight sharpness
    float highlight = 0.5f; // highlight strength
    Rgba metalTint { 1.0f, 1.0f, 1.0f, 1.0f }; // colour of reflections

    static Material make (Rgba albedo, float ambient, float diffuse, float reflectance, float reflection, float gloss, float highlight, Rgba metalTint = { 1.0f, 1.0f, 1.0f, 1.0f });

    static Material bakelite();
    static Material satinBakelite();
    static Material chrome();
    static Material aluminium();
    static Material brass();
    static Material paint (Rgba colour);
};

namespace lighting
{
    /** Direction towards the key light (x right, y down, z towards the viewer). */
    Vec3 key();

    /** Horizontal distance a shadow moves per unit of height above the surface. */
    juce::Point<float> shadowOffsetPerHeight();

    /** Brightness the studio shows in a direction. */
    float environment (Vec3 direction);

    /** The direction from a point towards a viewer centred over (0, 0) at a distance. */
    Vec3 viewFrom (float x, float y, float distance);

    /** Shades a surface point. `lit` is 0 in shadow, 1 in full key light. */
    Rgba shade (const Material& material, Vec3 normal, Vec3 view, float occlusion = 1.0f, float lit = 1.0f);
} // namespace lighting
} // namespace artgen
