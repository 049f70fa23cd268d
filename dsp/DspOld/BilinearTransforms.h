#pragma once

#include "dsp/DspOld/ComplexList.h"
#include "dsp/DspOld/PoleZeroLayout.h"

namespace DspOld
{

// The four bilinear maps from an analog prototype layout (unit edge) to a digital layout. The layout forms
// map the poles first, then the zeros, and set the digital gain point; the list forms map one list. A root
// at infinity maps to the limit of the map. The digital and analog lists must be distinct objects.
//
// A digital list too small for its result, or a map without a usable edge (a cutoff whose pre-warping
// factor is not positive, a band whose upper edge does not lie above its lower edge), is left empty, so
// that the cascade built from it is a wire rather than a filter of non-finite coefficients.

// Low pass: z = (1 + kc) / (1 - kc) with k = tan(pi cutoff / rate). The gain point is copied.
void BilinearLowPass(const DesignParams& params, PoleZeroLayout& digital, const PoleZeroLayout& analog);
void BilinearLowPassList(const DesignParams& params, ComplexList& digital, const ComplexList& analog);

// High pass: z = -(1 + c/k) / (1 - c/k). The gain point moves from w to pi - w.
void BilinearHighPass(const DesignParams& params, PoleZeroLayout& digital, const PoleZeroLayout& analog);
void BilinearHighPassList(const DesignParams& params, ComplexList& digital, const ComplexList& analog);

// Band pass around centerFrequency, widthFrequency x rate wide: each analog value gives two digital ones.
// The clamped edges are stored in edges.
void BilinearBandPass(BandEdges& edges, const DesignParams& params, PoleZeroLayout& digital,
                      const PoleZeroLayout& analog);
void BilinearBandPassList(BandEdges& edges, const DesignParams& params, ComplexList& digital,
                          const ComplexList& analog);
// One band-pass image of mapped = (1 + c) / (1 - c): the first of the pair for an even selector, the
// second for an odd one.
Complex BandPassValue(const BandEdges& edges, int selector, Complex mapped);

// Band stop, with the same edges as the band pass.
void BilinearBandStop(BandEdges& edges, const DesignParams& params, PoleZeroLayout& digital,
                      const PoleZeroLayout& analog);
void BilinearBandStopList(BandEdges& edges, const DesignParams& params, ComplexList& digital,
                          const ComplexList& analog);
Complex BandStopValue(const BandEdges& edges, int selector, Complex mapped);

// Fills the digital zero list with the band-stop images of order zeros at infinity, from the edges already
// stored in edges.
void BandStopZerosAtInfinity(const BandEdges& edges, const DesignParams& params, PoleZeroLayout& digital);

} // namespace DspOld
