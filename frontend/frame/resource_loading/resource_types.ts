// The game archives the download source serves, as data: one row per
// resource type (numbered by its place in the table), with the id it has in
// a result collection, its file on the download server and the size hint
// that shapes the overall percentage.
import type { ResultType } from './http_request';

export enum ResourceType {
  IsoSnow,
  IsoTemp,
  IsoUrb,
  BuildGen,
  TheaterSnow,
  TheaterTemp,
  TheaterUrb,
  TheaterSnow2,
  TheaterTemp2,
  TheaterUrb2,
  Ui,
  UiAlly,
  UiSov,
  Anims,
  Vxl,
  Cameo,
  Ini,
  Strings,
  EvaAlly,
  EvaSov,
  Sounds,
  HalloweenMix,
  XmasMix,
}

export interface ResourceDescriptor {
  id?: string;
  // Relative to the loader's base URL, or an absolute http(s) URL.
  src: string;
  type: ResultType;
  sizeHint?: number;
}

const TABLE: ReadonlyArray<readonly [ResourceType, string, string, number]> = [
  [ResourceType.IsoSnow, 'isoSnow', 'isosnow.mix', 28758698],
  [ResourceType.IsoTemp, 'isoTemp', 'isotemp.mix', 29171410],
  [ResourceType.IsoUrb, 'isoUrb', 'isourb.mix', 31811402],
  [ResourceType.BuildGen, 'buildGen', 'build-gen.mix', 27801690],
  [ResourceType.TheaterSnow, 'theater.snow', 'snow.mix', 18421274],
  [ResourceType.TheaterTemp, 'theater.temp', 'temperat.mix', 2728266],
  [ResourceType.TheaterUrb, 'theater.urb', 'urban.mix', 2726218],
  [ResourceType.TheaterSnow2, 'theater.snow2', 'sno.mix', 10898],
  [ResourceType.TheaterTemp2, 'theater.temp2', 'tem.mix', 10850],
  [ResourceType.TheaterUrb2, 'theater.urb2', 'urb.mix', 10850],
  [ResourceType.Ui, 'ui', 'ui.mix', 4424093],
  [ResourceType.UiAlly, 'uially', 'sidec01.mix', 2099412],
  [ResourceType.UiSov, 'uisov', 'sidec02.mix', 2102564],
  [ResourceType.Anims, 'anims', 'anims.mix', 15867898],
  [ResourceType.Vxl, 'vxl', 'vxl.mix', 5271701],
  [ResourceType.Cameo, 'cameo', 'cameo.mix', 608120],
  [ResourceType.Ini, 'ini', 'ini.mix', 1000842],
  [ResourceType.Strings, 'strings', 'strings.mix', 485818],
  [ResourceType.EvaAlly, 'evaally', 'eva-ally.mix', 1835436],
  [ResourceType.EvaSov, 'evasov', 'eva-sov.mix', 2021760],
  [ResourceType.Sounds, 'sounds', 'sounds.mix', 17684750],
  [ResourceType.HalloweenMix, 'halloweenmix', 'expandspawn09.mix', 20312],
  [ResourceType.XmasMix, 'xmasmix', 'expandspawn10.mix', 10318],
];

export const RESOURCE_CONFIGS: ReadonlyMap<ResourceType, ResourceDescriptor> = new Map(
  TABLE.map(([type, id, src, sizeHint]) => [type, { id, src, type: 'binary', sizeHint }]),
);

// The archives of each theater, in mount order.
export const THEATER_RESOURCES: Readonly<Record<'snow' | 'temperate' | 'urban', readonly ResourceType[]>> = {
  snow: [ResourceType.TheaterSnow, ResourceType.TheaterSnow2, ResourceType.IsoSnow],
  temperate: [ResourceType.TheaterTemp, ResourceType.TheaterTemp2, ResourceType.IsoTemp],
  urban: [ResourceType.TheaterUrb, ResourceType.TheaterUrb2, ResourceType.IsoUrb],
};

export function resourceTypeName(type: ResourceType): string {
  return ResourceType[type] ?? String(type);
}
