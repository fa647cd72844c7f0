// Start-up registration of the settings managers (build, player and quality settings).
#pragma once

// Registers the classes' callbacks; InitializeAllClasses then registers the classes. Once per engine start.
void RegisterSettingsClasses();
