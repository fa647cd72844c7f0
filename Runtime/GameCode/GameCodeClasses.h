// Start-up registration of the classes of the player-loop services: Behaviour and the DelayedCallManager.
#pragma once

// Registers the classes' callbacks; InitializeAllClasses then registers the classes, and the Behaviour class's
// initialise and clean-up callbacks make and free the behaviour managers. Once per engine start.
void RegisterGameCodeClasses();
