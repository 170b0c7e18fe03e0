// The ocean height field of TexWater: a random wave spectrum on a 512 x 512
// periodic grid, evolved to a frame time and transformed into heights. One
// grid per renderer, held in its interface list with a count, so one
// renderer's renderEnd never frees what another still reads.
#pragma once

#include <cstdint>
#include <vector>

#include "utils/plugin/plugin_interface.h"

namespace LumoTextures {

// A private id of this library; nothing else registers under it.
constexpr uint64_t EXT_OCEAN_GRID_ID = 0x77A213CA;

class OceanGrid : public LUtils::PluginInterface {
public:
  static constexpr int gridSize = 512;
  static constexpr int patchLength = 128;

  // The spectrum for an n x n grid (a power of two), drawn from a fresh
  // generator, so every build gives the same ocean.
  explicit OceanGrid(int n = gridSize);
  uint64_t getInterfaceID() override { return EXT_OCEAN_GRID_ID; }
  LUtils::PluginBase *getPlugin() override { return nullptr; }
  const char *getInterfaceName() override { return "EXT_OCEAN_GRID"; }

  // The heights at time t; a repeated time keeps the heights it gave.
  void evolve(double t);
  // The bilinear height at (u, v), periodic with period 1 in both.
  float heightAt(float u, float v) const;

  int size() const { return n; }
  // The initial amplitude h0 of row i, column j.
  double spectrumRe(int i, int j) const { return h0re[i * n + j]; }
  double spectrumIm(int i, int j) const { return h0im[i * n + j]; }
  double height(int i, int j) const { return hre[i * n + j]; }

  int refCount = 0;

private:
  // The wave number's square of row i, column j, in single precision.
  float waveNumber2(int i, int j) const;

  int n;
  std::vector<double> h0re, h0im, hre, him;
  double evolvedAt = 0.0;
  bool evolved = false;
};

// The renderer's grid, created and added on first use, else counted in.
// Called from renderBegin only (one thread).
OceanGrid *getOceanGrid(LUtils::PluginBase *renderer);
// Drops one use; at 0 the grid leaves the renderer's list and is freed.
void releaseOceanGrid(LUtils::PluginBase *renderer, OceanGrid *grid);

} // namespace LumoTextures
