#pragma once

class FcString;
class Fi3DSound;
class FiSceneItem;

// What the sound items share: their sounds are 3D sounds of the
// application's sound device, heard at their node.

// The named sound of the bank at the item's place (its node's world
// translation and velocity; a detached item's copy is made at the origin,
// at rest). Null without a sound device, for an empty name, or for a name
// the loaded banks do not hold.
Fi3DSound* CreateItemSound(const FiSceneItem& item, const FcString& bank, const FcString& name);

// Moves the sound to the item's place.
void PlaceItemSound(Fi3DSound* sound, const FiSceneItem& item);

// Destroys the sound (if any) and forgets it.
void DestroyItemSound(Fi3DSound*& sound);
