// The launcher's components beyond the toolkit's own controls: the shaped
// window (TPlasmaForm), the hint (TNOVHint) and the background fill
// (TNOVBackground), all three the real components.
#pragma once

// Registers the three classes with the form reader.
void RegisterLauncherComponents();
