#pragma once

class IZRTimeline;

/// The shape the project's frames are shown in, width over height: the timeline's "Video
/// Aspect Ratio" (4 : 3 when it has none). The frame's pixels are laid out for that shape
/// whatever their count, so a view shows them in it. Any thread: the engine guards its settings.
double zrProjectShape(IZRTimeline* timeline);
