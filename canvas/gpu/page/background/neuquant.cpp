// The network: 256 neurons, each a colour held in fixed point (netbias bits below the 8-bit channel),
// with a frequency and a bias that keep every neuron in use. Learning walks the picture in steps of
// a prime number of pixels (the first of 499, 491, 487, 503 that does not divide the length), so the
// sample spreads over the whole picture; each sample pulls its best-matching neuron, and that neuron's
// neighbours within a shrinking radius, towards itself at a falling rate. The finished network is
// sorted by green and indexed, so the nearest neuron to a colour is found by searching outwards from
// its green value.
#include "canvas/gpu/page/background/neuquant.hpp"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace canvas {
namespace neuquant_detail {

constexpr int kNetSize = 256;
constexpr int kPrimes[] = {499, 491, 487, 503};
constexpr int kMinPictureBytes = 3 * 503;
constexpr int kCycles = 100;

constexpr int kNetBiasShift = 4;
constexpr int kIntBiasShift = 16;
constexpr int kIntBias = 1 << kIntBiasShift;
constexpr int kGammaShift = 10;
constexpr int kBetaShift = 10;
constexpr int kBeta = kIntBias >> kBetaShift;
constexpr int kBetaGamma = kIntBias << (kGammaShift - kBetaShift);

constexpr int kInitRad = kNetSize >> 3;
constexpr int kRadiusBiasShift = 6;
constexpr int kRadiusBias = 1 << kRadiusBiasShift;
constexpr int kInitRadius = kInitRad * kRadiusBias;
constexpr int kRadiusDec = 30;

constexpr int kAlphaBiasShift = 10;
constexpr int kInitAlpha = 1 << kAlphaBiasShift;
constexpr int kRadBiasShift = 8;
constexpr int kRadBias = 1 << kRadBiasShift;
constexpr int kAlphaRadBShift = kAlphaBiasShift + kRadBiasShift;
constexpr int kAlphaRadBias = 1 << kAlphaRadBShift;

class Network {
 public:
  Network() {
    for (int i = 0; i < kNetSize; ++i) {
      const int value = (i << (kNetBiasShift + 8)) / kNetSize;
      neurons_[i][0] = neurons_[i][1] = neurons_[i][2] = value;
      neurons_[i][3] = i;
      frequency_[i] = kIntBias / kNetSize;
      bias_[i] = 0;
    }
  }

  void learn(std::span<const std::uint8_t> rgb, int sampling) {
    const std::size_t length = rgb.size();
    if (length < kMinPictureBytes) sampling = 1;
    const int alpha_decrement = 30 + (sampling - 1) / 3;
    const std::size_t samples = length / (3 * static_cast<std::size_t>(sampling));
    const std::size_t delta = std::max<std::size_t>(samples / kCycles, 1);
    int alpha = kInitAlpha;
    int radius = kInitRadius;
    int rad = radius >> kRadiusBiasShift;
    if (rad <= 1) rad = 0;
    set_radius_power(rad, alpha);

    std::size_t step = 3;
    if (length >= kMinPictureBytes) {
      step = 3 * static_cast<std::size_t>(kPrimes[3]);
      for (const int prime : {kPrimes[0], kPrimes[1], kPrimes[2]}) {
        if (length % static_cast<std::size_t>(prime) != 0) {
          step = 3 * static_cast<std::size_t>(prime);
          break;
        }
      }
    }

    std::size_t at = 0;
    for (std::size_t i = 0; i < samples;) {
      const int r = rgb[at] << kNetBiasShift;
      const int g = rgb[at + 1] << kNetBiasShift;
      const int b = rgb[at + 2] << kNetBiasShift;
      const int winner = contest(r, g, b);
      alter_single(alpha, winner, r, g, b);
      if (rad != 0) alter_neighbours(rad, winner, r, g, b);
      at += step;
      while (at >= length) at -= length;
      ++i;
      if (i % delta == 0) {
        alpha -= alpha / alpha_decrement;
        radius -= radius / kRadiusDec;
        rad = radius >> kRadiusBiasShift;
        if (rad <= 1) rad = 0;
        set_radius_power(rad, alpha);
      }
    }
  }

  // Back to 8-bit channels, then sorted by green with the index of each green value's first neuron.
  void finish() {
    for (auto& neuron : neurons_) {
      for (int c = 0; c < 3; ++c) {
        neuron[c] = std::clamp((neuron[c] + (1 << (kNetBiasShift - 1))) >> kNetBiasShift, 0, 255);
      }
    }
    int previous = 0, start = 0;
    for (int i = 0; i < kNetSize; ++i) {
      int smallest = i;
      for (int j = i + 1; j < kNetSize; ++j) {
        if (neurons_[j][1] < neurons_[smallest][1]) smallest = j;
      }
      for (int c = 0; c < 4; ++c) std::swap(neurons_[i][c], neurons_[smallest][c]);
      const int green = neurons_[i][1];
      if (green != previous) {
        green_index_[previous] = (start + i) >> 1;
        for (int j = previous + 1; j < green; ++j) green_index_[j] = i;
        previous = green;
        start = i;
      }
    }
    green_index_[previous] = (start + kNetSize - 1) >> 1;
    for (int j = previous + 1; j < 256; ++j) green_index_[j] = kNetSize - 1;
  }

  // The original index (before sorting) of the neuron nearest the colour, by the sum of the channel
  // differences.
  int nearest(int r, int g, int b) const {
    int best_distance = 1000;
    int best = -1;
    // Whether the search may go on past neuron n, `green_step` beyond g in the search's direction; a
    // neuron nearer than the best so far becomes the best.
    const auto consider = [&](const int* n, int green_step) {
      if (green_step >= best_distance) return false;
      int distance = std::abs(green_step) + std::abs(n[0] - r);
      if (distance < best_distance) {
        distance += std::abs(n[2] - b);
        if (distance < best_distance) {
          best_distance = distance;
          best = n[3];
        }
      }
      return true;
    };
    int up = green_index_[g];
    int down = up - 1;
    while (up < kNetSize || down >= 0) {
      if (up < kNetSize) {
        up = consider(neurons_[up], neurons_[up][1] - g) ? up + 1 : kNetSize;
      }
      if (down >= 0) {
        down = consider(neurons_[down], g - neurons_[down][1]) ? down - 1 : -1;
      }
    }
    return best;
  }

  // The colour of the neuron with that original index.
  std::array<std::uint8_t, 3> colour(int index) const {
    for (const int* n : neurons_) {
      if (n[3] == index) {
        return {static_cast<std::uint8_t>(n[0]), static_cast<std::uint8_t>(n[1]), static_cast<std::uint8_t>(n[2])};
      }
    }
    return {};
  }

 private:
  void set_radius_power(int rad, int alpha) {
    for (int i = 0; i < rad; ++i) {
      radius_power_[i] = alpha * (((rad * rad - i * i) * kRadBias) / (rad * rad));
    }
  }

  // The neuron that learns from this sample: the nearest after bias, which keeps rarely winning
  // neurons in play; frequencies and biases move towards the winner by distance alone.
  int contest(int r, int g, int b) {
    int best_distance = std::numeric_limits<int>::max();
    int best_bias_distance = best_distance;
    int best = -1, best_biased = -1;
    for (int i = 0; i < kNetSize; ++i) {
      const int* n = neurons_[i];
      const int dr = n[0] - r, dg = n[1] - g, db = n[2] - b;
      const int distance = (dr < 0 ? -dr : dr) + (dg < 0 ? -dg : dg) + (db < 0 ? -db : db);
      if (distance < best_distance) {
        best_distance = distance;
        best = i;
      }
      const int bias_distance = distance - (bias_[i] >> (kIntBiasShift - kNetBiasShift));
      if (bias_distance < best_bias_distance) {
        best_bias_distance = bias_distance;
        best_biased = i;
      }
      const int beta_frequency = frequency_[i] >> kBetaShift;
      frequency_[i] -= beta_frequency;
      bias_[i] += beta_frequency << kGammaShift;
    }
    frequency_[best] += kBeta;
    bias_[best] -= kBetaGamma;
    return best_biased;
  }

  void alter_single(int alpha, int i, int r, int g, int b) {
    int* n = neurons_[i];
    n[0] -= (alpha * (n[0] - r)) / kInitAlpha;
    n[1] -= (alpha * (n[1] - g)) / kInitAlpha;
    n[2] -= (alpha * (n[2] - b)) / kInitAlpha;
  }

  void alter_neighbours(int rad, int i, int r, int g, int b) {
    const int low = std::max(i - rad, -1);
    const int high = std::min(i + rad, kNetSize);
    int j = i + 1, k = i - 1, m = 1;
    while (j < high || k > low) {
      const int a = radius_power_[m++];
      const auto pull = [a, r, g, b](int* n) {
        n[0] -= (a * (n[0] - r)) / kAlphaRadBias;
        n[1] -= (a * (n[1] - g)) / kAlphaRadBias;
        n[2] -= (a * (n[2] - b)) / kAlphaRadBias;
      };
      if (j < high) pull(neurons_[j++]);
      if (k > low) pull(neurons_[k--]);
    }
  }

  // Plain arrays: learning runs these loops millions of times, and unoptimised builds would call a
  // function for every element access of a std::array.
  int neurons_[kNetSize][4] = {};  // red, green, blue, original index
  int frequency_[kNetSize] = {};
  int bias_[kNetSize] = {};
  int green_index_[256] = {};
  int radius_power_[kInitRad] = {};
};

}  // namespace neuquant_detail

QuantizedPicture neuquant(std::span<const std::uint8_t> rgb, int sampling) {
  using neuquant_detail::Network;
  Network network;
  network.learn(rgb, std::clamp(sampling, 1, 30));
  network.finish();
  // Neuron index → palette index, for the neurons some pixel maps to, in order of first use.
  int palette_index[neuquant_detail::kNetSize];
  std::fill(std::begin(palette_index), std::end(palette_index), -1);
  QuantizedPicture out;
  out.indices.reserve(rgb.size() / 3);
  // Art is mostly runs of one colour: the last answer is kept.
  int last_colour = -1, neuron = 0;
  for (std::size_t at = 0; at + 3 <= rgb.size(); at += 3) {
    const int colour = rgb[at] << 16 | rgb[at + 1] << 8 | rgb[at + 2];
    if (colour != last_colour) {
      neuron = network.nearest(rgb[at], rgb[at + 1], rgb[at + 2]);
      last_colour = colour;
    }
    if (palette_index[neuron] < 0) {
      palette_index[neuron] = static_cast<int>(out.palette.size());
      out.palette.push_back(network.colour(neuron));
    }
    out.indices.push_back(static_cast<std::uint8_t>(palette_index[neuron]));
  }
  return out;
}

}  // namespace canvas
