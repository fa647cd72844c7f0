// Start-up registration of the classes of this area (ResourceManager).
#pragma once

// Registers the classes' callbacks; InitializeAllClasses then registers the classes. Once per engine start.
void RegisterResourceClasses();
