#include "ui/waveView.h"

// Placeholder until the wave view is built.

waveView::waveView(BRect frame, bool isHorizontal)
    : BView(frame, "MyDearView", 0, B_WILL_DRAW), horizontal(isHorizontal ? 1.0f : 0.0f) {}
waveView::~waveView() = default;
void waveView::Draw(BRect) {}
void waveView::MouseDown(BPoint) {}
void waveView::MouseUp(BPoint) {}
void waveView::SetAttachedWave(soundWave* w) { wave = w; }
void waveView::SetZoomAttributes(float z, float o) { zoom = z, offset = o; }
