-- The tables of the autosave database (autosave series entered at "Стоп").
-- Load into a database of any name: mariadb NAME < autosave.sql

CREATE TABLE `MAIN` (
  `id` INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  `tube` INT NULL,
  `ECP` INT NULL,
  `sysconf` INT NULL,
  `defect` INT NULL
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

CREATE TABLE `OPERATOR` (
  `id` INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  `Predpriatie` VARCHAR(255) NULL,
  `Podrazdelenie` VARCHAR(255) NULL,
  `Uchastok` VARCHAR(255) NULL,
  `Smena` INT NULL,
  `Ingener` VARCHAR(255) NULL,
  `Operator` VARCHAR(255) NULL,
  `Date` DATE NULL
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

CREATE TABLE `TUBE` (
  `id` INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  `operator` INT NULL,
  `Partia` INT NULL,
  `Plavka` INT NULL,
  `Prokat` INT NULL,
  `Tube_no` INT NULL,
  `Control_no` INT NULL,
  `Time` DATETIME NULL,
  `Tube_type` VARCHAR(255) NULL,
  `SOP` VARCHAR(255) NULL,
  `Documentation` VARCHAR(255) NULL,
  `Prochnost` VARCHAR(255) NULL,
  `Dopusk` DOUBLE NULL,
  `Steel` VARCHAR(255) NULL,
  `D` DOUBLE NULL,
  `L` DOUBLE NULL,
  `H` DOUBLE NULL
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

CREATE TABLE `ECP` (
  `id` INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  `AdcChannels` INT NULL,
  `DopChan` INT NULL,
  `GeneralUsil` INT NULL,
  `DopChanUsil` INT NULL,
  `AdcFreq` INT NULL
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

CREATE TABLE `SYSCONF` (
  `id` INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  `porogi` INT NULL,
  `Diapazon` INT NULL
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

CREATE TABLE `POROGI` (
  `id` INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  `AfPorogi_on` BOOLEAN NULL,
  `AfPorogi_angle1` DOUBLE NULL,
  `AfPorogi_angle2` DOUBLE NULL,
  `AfPorogi_R1` DOUBLE NULL,
  `AfPorogi_R2` DOUBLE NULL,
  `AfPorogi_inverse` BOOLEAN NULL,
  `Porogi_on` BOOLEAN NULL,
  `Porog_level1X` DOUBLE NULL,
  `Porog_level2X` DOUBLE NULL,
  `Porog_level1Y` DOUBLE NULL,
  `Porog_level2Y` DOUBLE NULL,
  `Porog_detect_on` BOOLEAN NULL,
  `Porog_detect_level2` BOOLEAN NULL,
  `Porog_detect_chan` INT NULL,
  `Porog_defect_time` INT NULL
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

CREATE TABLE `DEFECT` (
  `id` INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  `Defect_level1` INT NULL,
  `Defect_level2` INT NULL,
  `defect_full` INT NULL,
  `no_defect_records` INT NULL
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

CREATE TABLE `DEFECT_FULL` (
  `id` INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  `Defect_datafile` VARCHAR(255) NULL,
  `Start_entry` INT NULL,
  `Last_entry` INT NULL
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;
