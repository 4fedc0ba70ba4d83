// Which frame an overlay shows. The frame follows the overlay's value (its
// connection or growth stage); a damaged wall shows its damaged set (the
// next frame when the image has fewer than 16 frames, else 16 further on);
// a low bridge whose value is 0 shows one of four pictures. That choice is
// the view's own: it draws from the presentation random source it is given,
// never from the game's generator.

export interface OverlayFrameInput {
  overlayId: number;
  value: number;
  health: number; // percent
  conditionYellow: number; // the rules' fraction, e.g. 0.5
  isBridge: boolean;
  isWall: boolean;
  frameCount: number;
}

export type PresentationRandom = (min: number, max: number) => number;

export function mathRandomInt(min: number, max: number): number {
  return min + Math.floor(Math.random() * (max - min + 1));
}

export class OverlayFrameChooser {
  private key: number | undefined;
  private frame = 0;

  constructor(private readonly random: PresentationRandom = mathRandomInt) {}

  // The frame for the overlay's current state; recomputed only when the
  // state key (id, value, damaged) changes, so a bridge keeps its picture.
  frameFor(o: OverlayFrameInput): number {
    const damaged = o.health <= 100 * o.conditionYellow;
    const key = 100000 * o.overlayId + 10 * o.value + (damaged ? 1 : 0);
    if (key === this.key) return this.frame;
    this.key = key;
    let frame = o.value;
    if (o.isBridge && o.value === 0) frame = this.random(0, 3);
    else if (o.isWall && damaged) frame = o.value + (o.frameCount < 16 ? 1 : 16);
    this.frame = frame;
    return frame;
  }
}
