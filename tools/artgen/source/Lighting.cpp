/*
 * Computes the colour of lit surfaces from materials described by a handful of numbers.
 * lighting::shade takes a material, a normal and a view direction, puts ambient and key light on
 * the albedo, then adds a tinted reflection looked up in environment and a highlight. key also
 * drives shadowOffsetPerHeight, so cast shadows and highlights follow the same light.
 */
#include "Lighting.h"

namespace artgen
{
// Six floats follow one another, so two swapped arguments still compile and just change the look.
Material Material::make (Rgba albedo, float ambient, float diffuse, float reflectance, float reflection, float gloss, float highlight, Rgba metalTint)
{
    Material m;
    m.albedo = albedo;
    m.ambient = ambient;
    m.diffuse = diffuse;
    m.reflectance = reflectance;
    m.reflection = reflection;
    m.gloss = gloss;
    m.highlight = highlight;
    m.metalTint = metalTint;
    return m;
}

Material Material::bakelite() { return make ({ 0.032f, 0.030f, 0.028f, 1.0f }, 0.5f, 0.9f, 0.045f, 1.0f, 90.0f, 0.55f); }

Material Material::satinBakelite() { return make ({ 0.032f, 0.030f, 0.028f, 1.0f }, 0.5f, 0.9f, 0.03f, 1.0f, 30.0f, 0.2f); }

Material Material::chrome() { return make (Rgba::grey (0.03f), 0.2f, 0.2f, 0.75f, 1.0f, 140.0f, 0.8f, { 0.92f, 0.94f, 0.97f, 1.0f }); }

Material Material::aluminium() { return make (Rgba::grey (0.46f), 0.55f, 0.5f, 0.45f, 0.55f, 24.0f, 0.35f, { 0.93f, 0.94f, 0.96f, 1.0f }); }

Material Material::brass() { return make ({ 0.30f, 0.21f, 0.08f, 1.0f }, 0.45f, 0.6f, 0.55f, 0.8f, 40.0f, 0.5f, { 0.98f, 0.80f, 0.46f, 1.0f }); }

Material Material::paint (Rgba colour) { return make (colour, 0.62f, 0.45f, 0.02f, 0.5f, 12.0f, 0.06f); }

namespace lighting
{
    Vec3 key() { return Vec3 { -0.45f, -0.62f, 0.64f }.normalised(); }

    juce::Point<float> shadowOffsetPerHeight()
    {
        const auto k = key();
        // The key's length cancels out; a height of 7 shifts a shadow by about 4.9 right and 6.8
        // down.
        return { -k.x / k.z, -k.y / k.z };
    }

    float environment (Vec3 d)
    {
        const auto softbox = Vec3 { -0.5f, -0.68f, 0.52f }.normalised();
        const auto rim = Vec3 { 0.72f, 0.55f, 0.42f }.normalised();
        const auto up = clamp01 (-d.y);
        const auto down = clamp01 (d.y);

        auto e = 0.16f + 0.20f * up - 0.12f * down;
        // d must be unit length: the exponent is then 0 straight at the softbox, adding the full
        // 4.5, and -5 at a right angle to it, adding about 0.03.
        e += 4.5f * std::exp ((d.dot (softbox) - 1.0f) * 5.0f);
        e += 0.6f * std::exp ((d.dot (rim) - 1.0f) * 9.0f);
        e += 0.7f * std::exp (-d.y * d.y * 10.0f) * (0.55f + 0.45f * clamp01 (-d.x)); // lit studio walls
        return std::max (0.0f, e);
    }

    Vec3 viewFrom (float x, float y, float distance) { return Vec3 { -x, -y, distance }.normalised(); }

    Rgba shade (const Material& m, Vec3 n, Vec3 v, float occlusion, float lit)
    {
        const auto l = key();
        const auto nl = std::max (0.0f, n.dot (l));
        const auto nv = std::max (0.0f, n.dot (v));

        const auto light = m.ambient * occlusion + m.diffuse * nl * lit;
        auto out = m.albedo * light;

        const auto reflected = n * (2.0f * n.dot (v)) - v;
        // Schlick's approximation: a face-on view gives reflectance, while a grazing one rises to
        // 1 whatever the material.
        const auto fresnel = m.reflectance + (1.0f - m.reflectance) * std::pow (1.0f - nv, 5.0f);
        const auto h = (l + v).normalised();
        const auto spot = std::pow (std::max (0.0f, n.dot (h)), m.gloss) * m.highlight * lit;
        // Full occlusion still leaves 55 percent of the reflection, and lit dims the highlight but
        // not the reflection.
        const auto specular = environment (reflected) * fresnel * m.reflection * (0.55f + 0.45f * occlusion) + spot;

        out = out + m.metalTint * specular;
        out.a = 1.0f;
        return out;
    }
} // namespace lighting
} // namespace artgen
