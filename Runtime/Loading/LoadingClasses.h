// Start-up registration of the classes of the loading area (PreloadData).
#pragma once

// Registers the classes' callbacks; InitializeAllClasses then registers the classes. Once per engine start.
void RegisterLoadingClasses();
