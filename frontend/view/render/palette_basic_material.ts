// PaletteBasicMaterial: the sprites' material. The atlas texel's red channel
// is a palette index; the colour is the palette texture's texel at that
// index in the material's (or vertex's) palette row. Then, in this order:
// alpha x opacity and the alpha test (entry 0 is fully transparent), the
// extra light (colour + extraLight x colour, 0 leaves it unchanged), the
// per-vertex colour multiplier when on (the terrain's and batched layers'
// lighting and visibility), and the output clamped with no colour-space
// conversion: the stored palette bytes are the display values.
import * as THREE from 'three';

export const RED_FORMAT_REQUIRED = 'Texture must have format THREE.RedFormat';

export interface PaletteBasicMaterialOptions {
  map: THREE.Texture;
  palette: THREE.Texture;
  paletteOffset?: number;
  paletteCount?: number;
  extraLight?: THREE.Vector3;
  opacity?: number;
  alphaTest?: number;
  transparent?: boolean;
  // Per-vertex RGBA multipliers in the attribute "colorMult".
  vertexColorMultipliers?: boolean;
  // Per-vertex palette rows in the attribute "paletteRow" (batches).
  vertexPaletteRows?: boolean;
  side?: THREE.Side;
  depthTest?: boolean;
  depthWrite?: boolean;
}

const vertexShader = /* glsl */ `
#include <common>
#include <clipping_planes_pars_vertex>
varying vec2 vUv;
#ifdef USE_COLOR_MULT
attribute vec4 colorMult;
varying vec4 vColorMult;
#endif
#ifdef USE_PALETTE_ROW
attribute float paletteRow;
varying float vPaletteRow;
#endif
void main() {
  vUv = uv;
#ifdef USE_COLOR_MULT
  vColorMult = colorMult;
#endif
#ifdef USE_PALETTE_ROW
  vPaletteRow = paletteRow;
#endif
  vec4 mvPosition = modelViewMatrix * vec4(position, 1.0);
  gl_Position = projectionMatrix * mvPosition;
#include <clipping_planes_vertex>
}
`;

const fragmentShader = /* glsl */ `
#include <common>
#include <clipping_planes_pars_fragment>
uniform sampler2D map;
uniform sampler2D palette;
uniform float paletteOffset;
uniform float paletteCount;
uniform vec3 extraLight;
uniform float opacity;
uniform float alphaCutoff;
varying vec2 vUv;
#ifdef USE_COLOR_MULT
varying vec4 vColorMult;
#endif
#ifdef USE_PALETTE_ROW
varying float vPaletteRow;
#endif
void main() {
#include <clipping_planes_fragment>
  float index = texture2D(map, vUv).r * 255.0;
#ifdef USE_PALETTE_ROW
  float row = vPaletteRow;
#else
  float row = paletteOffset;
#endif
  vec4 color = texture2D(palette, vec2((index + 0.5) / 256.0, (row + 0.5) / paletteCount));
  color.a = clamp(color.a * opacity, 0.0, 1.0);
  if (color.a < alphaCutoff) discard;
  color.rgb = clamp(color.rgb + extraLight * color.rgb, 0.0, 1.0);
#ifdef USE_COLOR_MULT
  color *= vColorMult;
#endif
  gl_FragColor = clamp(color, 0.0, 1.0);
}
`;

export class PaletteBasicMaterial extends THREE.ShaderMaterial {
  constructor(options: PaletteBasicMaterialOptions) {
    if (options.map.format !== THREE.RedFormat) throw new Error(RED_FORMAT_REQUIRED);
    super({
      uniforms: {
        map: { value: options.map },
        palette: { value: options.palette },
        paletteOffset: { value: options.paletteOffset ?? 0 },
        paletteCount: { value: options.paletteCount ?? 1 },
        extraLight: { value: options.extraLight ?? new THREE.Vector3() },
        opacity: { value: options.opacity ?? 1 },
        alphaCutoff: { value: options.alphaTest ?? 0.5 },
      },
      vertexShader,
      fragmentShader,
      transparent: options.transparent ?? false,
      side: options.side ?? THREE.DoubleSide,
      depthTest: options.depthTest ?? true,
      depthWrite: options.depthWrite ?? true,
      clipping: true,
    });
    if (options.vertexColorMultipliers) this.defines.USE_COLOR_MULT = '';
    if (options.vertexPaletteRows) this.defines.USE_PALETTE_ROW = '';
  }

  setExtraLight(light: THREE.Vector3): void {
    (this.uniforms.extraLight!.value as THREE.Vector3).copy(light);
  }
  setOpacity(opacity: number): void {
    this.uniforms.opacity!.value = opacity;
  }
  setPaletteOffset(row: number): void {
    this.uniforms.paletteOffset!.value = row;
  }
}
