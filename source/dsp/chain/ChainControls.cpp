/*
 * Turns the slider tables into two things: initial values written to the control cells, and a
 * fixed sequence of UI calls that declares the groups, sliders and meters. Both walk the same
 * tables, so a slider added to an existing table is declared and reset without further code here.
 * The UI receives the address of each cell, so the Controls object and the meters must stay in
 * place as long as it uses them.
 */
#include "dsp/chain/ChainControls.h"

namespace halcyon::dsp
{
namespace
{
    template <std::size_t N>
    void resetGroup (const SliderDecl (&group)[N], Controls& c) noexcept
    {
        for (const auto& s : group)
            c.*(s.cell) = s.init;
    }

    // Metadata goes out before the slider it describes; a null order leaves "style" as the only
    // key.
    void declareSlider (UI* ui, const char* label, float* cell, float init, float min, float max, float step, const char* order)
    {
        if (order != nullptr)
            ui->declare (cell, order, "");
        ui->declare (cell, "style", "knob");
        ui->addHorizontalSlider (label, cell, init, min, max, step);
    }

    void declareSlider (UI* ui, const SliderDecl& s, Controls& c)
    {
        declareSlider (ui, s.label, &(c.*(s.cell)), s.init, s.min, s.max, s.step, s.order);
    }
} // namespace

// The four tables together cover each field of Controls; the HPF and Mismatch cells belong to the
// caller and are not reset here.
void resetControls (Controls& c) noexcept
{
    resetGroup (controlsGroup, c);
    resetGroup (releaseGroup, c);
    resetGroup (calibrationGroup, c);
    resetGroup (distortionGroup, c);
}

namespace
{
    /** Group "A": the front-panel controls ("HPF" in the stereo module) and the release group. */
    void declareControlsAndRelease (UI* ui, Controls& c, float* hpf, float* mismatch)
    {
        // Metadata declared on a null cell applies to the group opened next, so each such pair
        // must stay adjacent.
        ui->declare (nullptr, "0", "");
        ui->openHorizontalBox ("A");
        ui->declare (nullptr, "1", "");
        ui->openHorizontalBox ("Controls");
        for (int i = 0; i < (int) std::size (controlsGroup); ++i)
        {
            // At i = 5 HPF goes out just before MIX. MIX keeps order key "6" either way, so
            // without HPF the keys run from "4" to "6".
            if (i == hpfInsertIndex && hpf != nullptr)
                declareSlider (ui, "HPF", hpf, hpfInit, 0.0f, 100.0f, 0.1f, "5");
            declareSlider (ui, controlsGroup[i], c);
        }
        ui->closeBox();

        ui->declare (nullptr, "4", "");
        ui->openHorizontalBox ("Release");
        if (mismatch != nullptr)
            declareSlider (ui, "Mismatch", mismatch, mismatchInit, 0.0f, 0.5f, 0.001f, nullptr);
        for (const auto& s : releaseGroup)
            declareSlider (ui, s, c);
        ui->closeBox();
        ui->closeBox();
    }

    /** Group "B": calibration and distortion. */
    void declareCalibrationAndDistortion (UI* ui, Controls& c)
    {
        ui->declare (nullptr, "1", "");
        ui->openHorizontalBox ("B");
        ui->declare (nullptr, "2", "");
        ui->openHorizontalBox ("Calibration");
        for (const auto& s : calibrationGroup)
            declareSlider (ui, s, c);
        ui->closeBox();

        ui->declare (nullptr, "3", "");
        ui->openHorizontalBox ("Distortion");
        for (const auto& s : distortionGroup)
            declareSlider (ui, s, c);
        ui->closeBox();
        ui->closeBox();
    }

    /** The three meter outputs, each once per channel, channel 0 first. */
    void declareMeters (UI* ui, MeterOutputs* meters, int numChannels)
    {
        struct MeterDecl
        {
            const char* label;
            MeterCell MeterOutputs::*cell;
            const char* order;
            float min, max;
        };
        // The ranges match the chain's limits: the lamps are clamped to 0 ... 1 when stored, the
        // bar's input to -20 ... 3 dB.
        static constexpr MeterDecl meterDecls[] = {
            { "THRESHOLD", &MeterOutputs::threshold, "4", 0.0f, 1.0f },
            { "METERBAR", &MeterOutputs::meterBar, "5", -20.0f, 3.0f },
            { "OVERLOAD", &MeterOutputs::overload, "6", 0.0f, 1.0f },
        };
        for (const auto& m : meterDecls)
        {
            // With two channels the sequence is THRESHOLD 0, THRESHOLD 1, METERBAR 0 and so on.
            for (int ch = 0; ch < numChannels; ++ch)
            {
                MeterCell* cell = &(meters[ch].*(m.cell));
                ui->declare (cell, m.order, "");
                ui->addHorizontalBargraph (m.label, cell, m.min, m.max);
            }
        }
    }
} // namespace

void declareModule (UI* ui, const char* root, Controls& c, float* hpf, float* mismatch, MeterOutputs* meters, int numChannels)
{
    ui->openVerticalBox (root);
    declareControlsAndRelease (ui, c, hpf, mismatch);
    declareCalibrationAndDistortion (ui, c);
    declareMeters (ui, meters, numChannels);
    ui->closeBox();
}
} // namespace halcyon::dsp
