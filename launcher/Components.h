// The launcher's components beyond the toolkit's own controls: the shaped
// window (TPlasmaForm), the hint (TNOVHint) and the background fill
// (TNOVBackground). The hint and the background are the real components;
// until the shaped window exists, TPlasmaForm is a plain picture control
// covering the form (so it catches the clicks outside the buttons) that
// keeps its stored mask without shaping the window.
#pragma once

// Registers the three classes with the form reader.
void RegisterLauncherComponents();
