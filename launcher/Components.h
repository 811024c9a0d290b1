// The launcher's components beyond the toolkit's own controls: the shaped
// window (TPlasmaForm), the hint (TNOVHint) and the background fill
// (TNOVBackground). Until the real units of the last two exist, stand-ins
// take their places and keep their properties.
#pragma once

// Registers the three classes with the form reader.
void RegisterLauncherComponents();
