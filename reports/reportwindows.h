#pragma once
// Registers the summary, goods movement, partner dealings and stock status
// windows with the window registry.
void RegisterReportWindows();
