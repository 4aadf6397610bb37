#pragma once
// The print preview. Every preview of the program goes through ShowPreview,
// so that tests can take the pages instead of a window.

#include <functional>

namespace report {

class Report;

// Shows the pages of the report's last run: modal (returns when the window
// closes) or modeless (the window belongs to the report and is closed with it).
void ShowPreview(Report &report, bool modal);

// With a hook installed ShowPreview calls it instead of showing a window.
// An empty function removes the hook; the previous hook is returned.
using PreviewHook = std::function<void(Report &report, bool modal)>;
PreviewHook SetPreviewHook(PreviewHook hook);

} // namespace report
