// Start-up registration of the manager classes of this area (the three manager bases and TagManager).
#pragma once

// Registers the classes' callbacks; InitializeAllClasses then registers the classes. Once per engine start.
void RegisterGameManagerClasses();
