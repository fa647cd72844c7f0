// Set-up and tear-down steps that the object-core fixtures and fuzz targets share.
#pragma once

// No persistent-object source, then the object core cleaned and initialised again: a fresh core.
void RestartObjectCore();
// Destroys every object still alive, of any class.
void DestroyEveryLiveObject();
// No persistent-object source, then the object core cleaned.
void StopObjectCore();
// Initialises every registered class, creates the message handler, runs the classes' initialisers and fills the
// message tables: the order in which the player starts the classes of a scene.
void InitializeClassesAndMessages();
