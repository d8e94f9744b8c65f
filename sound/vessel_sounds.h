// The Zelvar's sound cues. Each plays one of the waves clbkPostCreation
// loaded for `sound_id`; without sound they do nothing.
#pragma once

void PlayGearSound(int sound_id);
void PlayCanopySound(int sound_id);
void PlayStartSound(int sound_id);
